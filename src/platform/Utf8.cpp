/*
 * Converts between UTF-8 and wide strings one code point at a time. Decoding calls decodeOne in a
 * loop; each call moves the shared position on by at least one byte, so the loop ends whatever the
 * input. Encoding picks one to four bytes by the size of the code point. Both directions test
 * values with isScalarValue.
 */
#include "platform/Utf8.h"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isScalarValue(char32_t c) {
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// The code point starting at `pos`, and `pos` moved past it; a malformed start byte, or a
// sequence cut short, yields U+FFFD for the one byte.
char32_t decodeOne(std::string_view text, std::size_t& pos) {
    // Needs `pos` below text.size(). The cast keeps bytes from 0x80 up from turning negative where
    // char is signed.
    const auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) {
        return lead;
    }
    // Counts the continuation bytes still to come, not the lead.
    int length = 0;
    char32_t c = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 1;
        c = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 2;
        c = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 3;
        c = lead & 0x07;
    } else {
        return kReplacement;
    }
    const std::size_t start = pos;
    for (int i = 0; i < length; ++i) {
        if (pos >= text.size() || (static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) {
            // Back to just after the lead, so the byte that broke the sequence is decoded afresh:
            // E2 41 gives U+FFFD, then 'A'.
            pos = start;
            return kReplacement;
        }
        c = (c << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
    }
    // The shortest form only: anything else is a second spelling of an ASCII or shorter code.
    constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // C0 80 decodes to 0, below 0x80, so the whole pair becomes a single U+FFFD.
    if (c < kSmallest[length] || !isScalarValue(c)) {
        return kReplacement;
    }
    return c;
}

}  // namespace

std::wstring wideFromUtf8(std::string_view utf8) {
    std::wstring wide;
    // Enough for any input, as each code point takes at least one byte.
    wide.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        wide.push_back(static_cast<wchar_t>(decodeOne(utf8, pos)));
    }
    return wide;
}

std::string utf8FromWide(std::wstring_view wide) {
    std::string utf8;
    utf8.reserve(wide.size());
    for (const wchar_t w : wide) {
        char32_t c = static_cast<char32_t>(w);
        if (!isScalarValue(c)) {
            c = kReplacement;
        }
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: 0xE9 >> 6 is 3, and its low six bits are 0x29.
            utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

}  // namespace platform
