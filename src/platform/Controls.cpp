// What Controls.h needs no toolkit for: the integer a text field's text spells, as
// TextField::intValue reads it. The controls themselves are platform/qt/Controls.cpp.
#include "platform/Controls.h"

#include <cstdint>
#include <limits>

namespace platform {

namespace {

// The C locale's white space, byte by byte; std::isspace would follow the process locale and
// take a char that may be negative.
bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int intValueOfText(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size() && isAsciiSpace(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    // The magnitude is kept in 64 bits and stops growing once past every 32-bit value, so
    // however many digits follow nothing overflows.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (magnitude <= kLimit) {
            magnitude = magnitude * 10 + (text[pos] - '0');
        }
        ++pos;
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<int>(value);
}

}  // namespace platform
