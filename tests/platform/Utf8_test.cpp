// UTF-8 to and from code points, as date formatting hands text to and from wcsftime.
#include <string>

#include <gtest/gtest.h>

#include "platform/Utf8.h"

namespace {

TEST(Utf8, DecodesEachCodePointAndReplacesWhatIsMalformed) {
    // The number of replacements matters: the cut-short E2 82 gives one U+FFFD for each byte,
    // while the overlong C0 AF and the surrogate ED A0 80 give one for the whole sequence. The
    // letter z also ends the \x escape before it, which would take in a following hex digit.
    const struct {
        const char* name;
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"ascii", "%a %d", L"%a %d"},
        {"two, three and four bytes",
         "\xC3\x84\xE2\x82\xAC\xF0\x9F\x94\x94",
         {L'\u00C4', L'\u20AC', static_cast<wchar_t>(0x1F514)}},
        {"a lone continuation byte", "a\x80z", L"a\uFFFDz"},
        {"a sequence cut short, then ASCII", "\xE2\x82z", L"\uFFFD\uFFFDz"},
        {"overlong slash", "\xC0\xAFz", L"\uFFFDz"},
        {"encoded surrogate", "\xED\xA0\x80", L"\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", L"\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::wideFromUtf8(c.utf8), c.wide);
    }
}

TEST(Utf8, EncodesCodePointsAndReplacesWhatIsNone) {
    EXPECT_EQ(platform::utf8FromWide(L"F\u00C9VR."), "F\xC3\x89VR.");
    // One wchar_t holds the whole code point, so this relies on wchar_t being wider than 16 bits.
    EXPECT_EQ(platform::utf8FromWide(std::wstring{static_cast<wchar_t>(0x1F514)}),
              "\xF0\x9F\x94\x94");
    // EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(platform::utf8FromWide(std::wstring{static_cast<wchar_t>(0xD800)}), "\xEF\xBF\xBD");
    EXPECT_EQ(platform::utf8FromWide(std::wstring{static_cast<wchar_t>(0x110000)}), "\xEF\xBF\xBD");
    EXPECT_EQ(platform::wideFromUtf8(platform::utf8FromWide(L"\u00E4\u20AC")), L"\u00E4\u20AC");
}

}  // namespace
