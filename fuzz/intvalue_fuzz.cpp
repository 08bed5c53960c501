// Fuzzes platform::intValueOfText on arbitrary bytes against an independent reading of the
// same rule: the C library's strtoll, base 10, in the C locale, clamped to 32 bits. Any
// difference aborts, so a wrong value is reported like a crash.
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Controls.h"

namespace {

// strtoll stops at the first NUL, where intValueOfText stops at the end of the view; both stop
// at any byte that is not a digit, so reading up to the first NUL is the same rule.
int referenceValue(const std::string& text) {
    errno = 0;
    const long long wide = std::strtoll(text.c_str(), nullptr, 10);
    // On overflow strtoll saturates at LLONG_MIN/LLONG_MAX, which the clamp below keeps.
    if (wide > INT_MAX) {
        return INT_MAX;
    }
    if (wide < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(wide);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int value = platform::intValueOfText(text);
    const int expected = referenceValue(text);
    if (value != expected) {
        std::fprintf(stderr, "intValueOfText gave %d, expected %d\n", value, expected);
        std::abort();
    }
    return 0;
}
