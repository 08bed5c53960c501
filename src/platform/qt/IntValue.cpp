// The number a text field's text spells, as TextField::intValue reads it.
#include "platform/Controls.h"

#include <cstdint>
#include <limits>

#include <QChar>
#include <QList>
#include <QString>

namespace platform {

std::optional<int> intValueOfText(std::string_view text) {
    // Code points, so that a digit beyond the first plane (such as a mathematical digit) is one
    // character like any other. Bytes that are not UTF-8 become U+FFFD, which is no digit.
    const QList<uint> characters =
        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
    qsizetype begin = 0;
    qsizetype end = characters.size();
    // White space of any kind around the number: a space, a tab, the no-break space, the
    // ideographic space that an East Asian input method types.
    while (begin < end && QChar::isSpace(char32_t{characters[begin]})) {
        ++begin;
    }
    while (end > begin && QChar::isSpace(char32_t{characters[end - 1]})) {
        --end;
    }
    bool negative = false;
    if (begin < end && (characters[begin] == U'+' || characters[begin] == U'-')) {
        negative = characters[begin] == U'-';
        ++begin;
    }
    if (begin == end) {
        return std::nullopt;
    }
    // The magnitude of the smallest 32-bit value is one more than that of the largest.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t magnitude = 0;
    for (qsizetype i = begin; i < end; ++i) {
        // Every script's decimal digits, each its own value: "٣" and "３" are 3. A digit of
        // another kind ("²", "Ⅻ") is no decimal digit.
        if (QChar::category(char32_t{characters[i]}) != QChar::Number_DecimalDigit) {
            return std::nullopt;
        }
        magnitude = magnitude * 10 + QChar::digitValue(char32_t{characters[i]});
        if (magnitude > kLimit) {
            return std::nullopt;
        }
    }
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

}  // namespace platform
