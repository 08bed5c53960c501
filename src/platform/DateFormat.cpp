#include "platform/DateFormat.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cwchar>
#include <limits>

#include "platform/Utf8.h"

namespace platform {

namespace {

// The local broken-down time of an instant; the fraction of a second is dropped toward the
// past, so 12:00:00.9 still reads 12:00:00. An instant that time_t cannot hold (or not a
// number at all) has none: converting it would be undefined.
bool localTime(double instant, std::tm& out) {
    const double whole = std::floor(instant);
    constexpr auto kEarliest = static_cast<double>(std::numeric_limits<std::time_t>::min());
    if (!(whole >= kEarliest && whole < -kEarliest)) {
        return false;
    }
    const auto seconds = static_cast<std::time_t>(whole);
    return localtime_r(&seconds, &out) != nullptr;
}

// Reads a run of one or more ASCII decimal digits at `pos`. Long runs (leading zeros) are
// accepted; the value saturates at 1000, far beyond any valid field, so it cannot overflow.
bool readField(std::string_view text, std::size_t& pos, int& value) {
    const std::size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        if (value < 1000) {
            value = value * 10 + (text[pos] - '0');
        }
        ++pos;
    }
    return pos > start;
}

bool readLiteral(std::string_view text, std::size_t& pos, std::string_view literal) {
    if (text.substr(pos, literal.size()) != literal) {
        return false;
    }
    pos += literal.size();
    return true;
}

}  // namespace

std::string formatDate(double instant, const char* format) {
    std::tm local{};
    if (format == nullptr || *format == '\0' || !localTime(instant, local)) {
        return {};
    }
    // The wide-character form always yields Unicode code points, whatever character set the
    // process locale uses, so the result can be handed on as UTF-8 in every locale.
    const std::wstring wideFormat = wideFromUtf8(format);
    std::wstring buffer(64, L'\0');
    // strftime reports 0 both for "too small" and for an empty result; give up growing at a
    // size no conversion of these formats comes near.
    for (; buffer.size() <= 4096; buffer.resize(buffer.size() * 4)) {
        const std::size_t length =
            std::wcsftime(buffer.data(), buffer.size(), wideFormat.c_str(), &local);
        if (length > 0) {
            buffer.resize(length);
            return utf8FromWide(buffer);
        }
    }
    return {};
}

std::string formatTwoDigits(int value) {
    char buffer[16];
    const int length = std::snprintf(buffer, sizeof buffer, "%02d", value);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::string formatTime(int hours, int minutes, int seconds) {
    char buffer[48];
    const int length =
        std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", hours, minutes, seconds);
    return std::string(buffer, static_cast<std::size_t>(length));
}

std::optional<double> resolveTimeToday(std::string_view text, double now) {
    std::size_t pos = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!readLiteral(text, pos, "today ") || !readField(text, pos, hour) ||
        !readLiteral(text, pos, ":") || !readField(text, pos, minute) ||
        !readLiteral(text, pos, ":") || !readField(text, pos, second) || pos != text.size()) {
        return std::nullopt;
    }
    // A leap second (60) is accepted as strftime's %S may show it; mktime carries it over.
    if (hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }

    std::tm local{};
    if (!localTime(now, local)) {
        return std::nullopt;
    }
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // Let mktime decide whether daylight saving is in force at that time of day, rather than
    // carrying over the flag of `now`: on a change-over day the two can differ.
    local.tm_isdst = -1;
    errno = 0;
    const std::time_t resolved = std::mktime(&local);
    // -1 is also a real instant (one second before 1970); only errno tells a failure apart.
    if (resolved == static_cast<std::time_t>(-1) && errno != 0) {
        return std::nullopt;
    }
    return static_cast<double>(resolved);
}

}  // namespace platform
