#pragma once

#include <string>
#include <string_view>

// UTF-8 to and from wide strings of Unicode code points (wchar_t holds UCS-4 on Linux), whatever
// character set the process locale uses. Neither direction fails: a malformed or overlong
// sequence, a surrogate or a value beyond U+10FFFF becomes U+FFFD.

namespace platform {

std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);

}  // namespace platform
