#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "platform/Controls.h"

namespace {

TEST(IntValueOfText, ReadsTheLeadingSignedDecimal) {
    struct Case {
        const char* name;
        std::string text;
        int expected;
    };
    const Case cases[] = {
        {"digits then letters", " 12abc", 12},
        {"negative", "-7", -7},
        {"explicit plus zero", "+0", 0},
        {"tab and space first", "\t 42", 42},
        {"all C white space first", " \t\n\v\f\r9", 9},
        {"stops at inner space", "4 2", 4},
        {"leading zeros", "0007", 7},
        {"letters only", "abc", 0},
        {"empty", "", 0},
        {"blanks and a sign only", "  +", 0},
        {"minus only", "-", 0},
        {"sign then space", "- 5", 0},
        {"two signs", "+-5", 0},
        {"non-ASCII digits", "\xD9\xA1\xD9\xA2", 0},  // Arabic-Indic "12"
        {"non-breaking space first",
         "\xC2\xA0"
         "5",
         0},
        {"largest", "2147483647", INT_MAX},
        {"smallest", "-2147483648", INT_MIN},
        {"one past the largest", "2147483648", INT_MAX},
        {"one past the smallest", "-2147483649", INT_MIN},
        {"far too large", "99999999999", INT_MAX},
        {"far too small", "-99999999999", INT_MIN},
        {"1000 digits", std::string(1000, '9'), INT_MAX},
        {"1000 digits negative", "-" + std::string(1000, '9'), INT_MIN},
        {"1000 zeros then 5", std::string(1000, '0') + "5", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::intValueOfText(c.text), c.expected);
    }
}

TEST(IntValueOfText, StopsAtTheEndOfTheViewNotAtANul) {
    const std::string text = "1234";
    EXPECT_EQ(platform::intValueOfText(std::string_view(text).substr(0, 2)), 12);
    EXPECT_EQ(platform::intValueOfText(std::string_view("7\0"
                                                        "8",
                                                        3)),
              7);
}

}  // namespace
