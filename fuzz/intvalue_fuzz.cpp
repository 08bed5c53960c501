// Fuzzes platform::intValueOfText on arbitrary bytes against an independent reading of the
// same rule: the text's characters as Qt classifies them (white space, decimal digits with
// their values), written out in ASCII, then checked to be a signed decimal with spaces around it
// and read by the C library's strtoll, refused beyond 32 bits. Any difference aborts,
// so a wrong value is reported like a crash.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <QChar>
#include <QList>
#include <QString>

#include "platform/Controls.h"

namespace {

std::optional<int> referenceValue(const std::string& bytes) {
    std::string ascii;
    for (const char32_t c :
         QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toUcs4()) {
        if (QChar::isSpace(c)) {
            ascii += ' ';
        } else if (QChar::category(c) == QChar::Number_DecimalDigit) {
            ascii += static_cast<char>('0' + QChar::digitValue(c));
        } else if (c == U'+' || c == U'-') {
            ascii += static_cast<char>(c);
        } else {
            ascii += '?';
        }
    }
    // " *[+-]?[0-9]+ *", the whole text.
    const std::size_t first = ascii.find_first_not_of(' ');
    const std::size_t last = ascii.find_last_not_of(' ');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::string number = ascii.substr(first, last - first + 1);
    const std::size_t digits = number.front() == '+' || number.front() == '-' ? 1 : 0;
    if (number.size() == digits ||
        number.find_first_not_of("0123456789", digits) != std::string::npos) {
        return std::nullopt;
    }
    errno = 0;
    const long long wide = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || wide > INT_MAX || wide < INT_MIN) {
        return std::nullopt;
    }
    return static_cast<int>(wide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int> value = platform::intValueOfText(text);
    const std::optional<int> expected = referenceValue(text);
    if (value != expected) {
        std::fprintf(stderr, "intValueOfText gave %s, expected %s\n",
                     value ? std::to_string(*value).c_str() : "none",
                     expected ? std::to_string(*expected).c_str() : "none");
        std::abort();
    }
    return 0;
}
