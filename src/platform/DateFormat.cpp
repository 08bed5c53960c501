#include "platform/DateFormat.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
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

std::optional<double> resolveTimeOfDay(int hour, int minute, int second, double now,
                                       int laterHours) {
    // A leap second (60) is accepted as strftime's %S may show it; it reads as the next minute.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60 ||
        laterHours < 0 || laterHours > 48) {
        return std::nullopt;
    }
    std::tm today{};
    if (!localTime(now, today)) {
        return std::nullopt;
    }
    // The clock reading asked for, as a count of seconds on a calendar without time zones:
    // timegm only normalises the fields (hours past 23 move the date on).
    std::tm wall{};
    wall.tm_year = today.tm_year;
    wall.tm_mon = today.tm_mon;
    wall.tm_mday = today.tm_mday;
    wall.tm_hour = hour + laterHours;
    wall.tm_min = minute;
    wall.tm_sec = second;
    errno = 0;
    const std::int64_t reading = timegm(&wall);
    if (reading == -1 && errno != 0) {
        return std::nullopt;
    }

    // What the clock reads at `t`, counted as `reading` is.
    const auto clockAt = [](std::time_t t) -> std::optional<std::int64_t> {
        std::tm local{};
        if (localtime_r(&t, &local) == nullptr) {
            return std::nullopt;
        }
        return std::int64_t{t} + local.tm_gmtoff;
    };

    // mktime decides daylight saving for the fields (tm_isdst = -1); in a repeated hour it may
    // pick either instant, so both flags are tried as well and the earliest exact match wins.
    std::optional<std::time_t> earliest;
    for (const int isdst : {-1, 0, 1}) {
        std::tm fields = wall;
        fields.tm_isdst = isdst;
        errno = 0;
        const std::time_t t = std::mktime(&fields);
        // -1 is also a real instant (one second before 1970); only errno tells a failure apart.
        if (t == static_cast<std::time_t>(-1) && errno != 0) {
            continue;
        }
        if (clockAt(t) == reading && (!earliest || t < *earliest)) {
            earliest = t;
        }
    }
    if (earliest) {
        return static_cast<double>(*earliest);
    }

    // The clock never reads it: it jumps over it. Find the jump, the first instant whose reading
    // is later, between a day and more before and after (offsets lie within -12 and +14 hours).
    std::int64_t before = reading - 30 * 3600;
    std::int64_t after = reading + 30 * 3600;
    const auto readsLater = [&](std::int64_t t) {
        const auto shown = clockAt(static_cast<std::time_t>(t));
        return shown && *shown >= reading;
    };
    if (readsLater(before) || !readsLater(after)) {
        return std::nullopt;
    }
    while (after - before > 1) {
        const std::int64_t middle = before + (after - before) / 2;
        (readsLater(middle) ? after : before) = middle;
    }
    return static_cast<double>(after);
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
    return resolveTimeOfDay(hour, minute, second, now);
}

}  // namespace platform
