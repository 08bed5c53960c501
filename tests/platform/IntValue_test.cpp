/*
 * Checks how platform::intValueOfText turns text into an int, or into no value when the whole text
 * is not exactly one decimal number. A table pairs each input with its expected result: accepted
 * forms first, then refused ones. A second test covers a view that ends in the middle of a longer
 * string.
 */
#include <climits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/Controls.h"

namespace {

TEST(IntValueOfText, ReadsADecimalOfAnyScriptWithSpacesAroundAndRefusesAnythingElse) {
    constexpr std::optional<int> refused = std::nullopt;
    struct Case {
        const char* name;
        // A std::string carries its own length, which the case with a NUL inside needs: its three
        // characters would shrink to "1" if passed as a C string.
        std::string text;
        std::optional<int> expected;
    };
    // Some literals are split because an escape takes in the digits after it: "\xA0" followed
    // directly by 5 would read as the single escape \xA05. At the limits nothing wraps or is
    // clamped: 2147483647 is read and 2147483648 refused. The value decides, not the length, so
    // 1000 zeros and a 5 give 5.
    const Case cases[] = {
        {"ASCII", "12", 12},
        {"negative", "-7", -7},
        {"explicit plus zero", "+0", 0},
        {"leading zeros", "0007", 7},
        {"spaces before", "   12", 12},
        {"spaces after", "12   ", 12},
        {"tab, newline and spaces around", "\t 42 \n", 42},
        {"no-break space before",
         "\xC2\xA0"
         "5",
         5},
        {"ideographic space around",
         "\xE3\x80\x80"
         "8\xE3\x80\x80",
         8},
        {"Arabic-Indic", "\xD9\xA3", 3},                                       // ٣
        {"Arabic-Indic two digits", "\xD9\xA1\xD9\xA2", 12},                   // ١٢
        {"Extended Arabic-Indic", "\xDB\xB4\xDB\xB5", 45},                     // ۴۵
        {"Devanagari", "\xE0\xA5\xA8\xE0\xA5\xA9", 23},                        // २३
        {"full-width", "\xEF\xBC\x93", 3},                                     // ３
        {"full-width two digits", "\xEF\xBC\x95\xEF\xBC\x99", 59},             // ５９
        {"mathematical bold, beyond the first plane", "\xF0\x9D\x9F\x8F", 1},  // 𝟏
        {"scripts mixed", "1\xD9\xA2", 12},
        {"largest", "2147483647", INT_MAX},
        {"smallest", "-2147483648", INT_MIN},
        {"1000 zeros then 5", std::string(1000, '0') + "5", 5},
        // Refused: no number, or more than one, or one of another notation.
        {"empty", "", refused},
        {"spaces only", "   ", refused},
        {"sign only", "-", refused},
        {"sign then space", "- 5", refused},
        {"two signs", "+-5", refused},
        {"exponent", "1e1", refused},
        {"hexadecimal", "0x10", refused},
        {"two numbers", "2 3", refused},
        {"digits then letters", "12abc", refused},
        {"letters", "abc", refused},
        {"decimal point", "1.5", refused},
        {"superscript two", "\xC2\xB2", refused},    // ² is a digit, not a decimal one
        {"Roman numeral", "\xE2\x85\xA0", refused},  // Ⅰ
        {"a NUL inside",
         std::string("1\0"
                     "2",
                     3),
         refused},
        {"not UTF-8", "1\xFF", refused},
        {"one past the largest", "2147483648", refused},
        {"one past the smallest", "-2147483649", refused},
        {"1000 digits", std::string(1000, '9'), refused},
        {"1000 digits negative", "-" + std::string(1000, '9'), refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::intValueOfText(c.text), c.expected);
    }
}

TEST(IntValueOfText, ReadsToTheEndOfTheViewNotToANul) {
    const std::string text = "1234";
    // The view covers "12" while the next byte in memory is '3'. A reader that went on to the
    // terminating NUL would return 1234.
    EXPECT_EQ(platform::intValueOfText(std::string_view(text).substr(0, 2)), 12);
}

}  // namespace
