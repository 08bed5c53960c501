#include "platform/DateFormat.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <limits>
#include <string>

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

std::optional<ClockReading> clockReadingOfTimeOfDay(int hour, int minute, int second, double now,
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
    return reading;
}

std::optional<double> instantOfClockReading(ClockReading reading) {
    // What the clock reads at `t`, counted as `reading` is.
    const auto clockAt = [](std::time_t t) -> std::optional<std::int64_t> {
        std::tm local{};
        if (localtime_r(&t, &local) == nullptr) {
            return std::nullopt;
        }
        return std::int64_t{t} + local.tm_gmtoff;
    };
    // A reading time_t or the calendar fields cannot hold names no instant.
    constexpr std::int64_t kFarthest = std::int64_t{1} << 55;
    if (reading < -kFarthest || reading > kFarthest) {
        return std::nullopt;
    }
    std::tm wall{};
    const auto readingTime = static_cast<std::time_t>(reading);
    if (gmtime_r(&readingTime, &wall) == nullptr) {
        return std::nullopt;
    }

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

std::optional<std::string> timeZoneFile() {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr) {
        return std::string("/etc/localtime");
    }
    std::string_view name(tz);
    // A leading colon only says "implementation-defined"; the C library reads the rest as a file.
    if (!name.empty() && name.front() == ':') {
        name.remove_prefix(1);
    }
    if (name.empty()) {
        return std::nullopt;  // UTC
    }
    std::string path;
    if (name.front() == '/') {
        path = name;
    } else {
        const char* dir = std::getenv("TZDIR");
        path = std::string(dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo") + "/";
        path += name;
    }
    // A rule such as "CET-1CEST" names no file (unless one of that name lies in the zone
    // directory, which the C library then reads, as "EST5EDT" does).
    struct stat status{};
    if (name.front() != '/' && ::stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return path;
}

namespace {

// A zone name in a rule: three or more letters, or "<" three or more letters, digits and signs
// ">" (as in "<+03>-3").
bool readZoneName(std::string_view text, std::size_t& pos) {
    std::size_t end = pos;
    const auto isAlpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (pos < text.size() && text[pos] == '<') {
        end = text.find('>', pos);
        if (end == std::string_view::npos || end - pos - 1 < 3) {
            return false;
        }
        for (std::size_t i = pos + 1; i < end; ++i) {
            const char c = text[i];
            if (!isAlpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-') {
                return false;
            }
        }
        pos = end + 1;
        return true;
    }
    while (end < text.size() && isAlpha(text[end])) {
        ++end;
    }
    if (end - pos < 3) {
        return false;
    }
    pos = end;
    return true;
}

// One or two digits of an offset, no more than `largest`.
bool readOffsetField(std::string_view text, std::size_t& pos, int largest) {
    int value = 0;
    std::size_t digits = 0;
    for (; pos < text.size() && digits < 2 && text[pos] >= '0' && text[pos] <= '9'; ++pos) {
        value = value * 10 + (text[pos] - '0');
        ++digits;
    }
    return digits > 0 && value <= largest;
}

// An offset in a rule: [+-]hh[:mm[:ss]].
bool readOffset(std::string_view text, std::size_t& pos) {
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        ++pos;
    }
    if (!readOffsetField(text, pos, 24)) {
        return false;
    }
    for (int i = 0; i < 2 && pos < text.size() && text[pos] == ':'; ++i) {
        ++pos;
        if (!readOffsetField(text, pos, 59)) {
            return false;
        }
    }
    return true;
}

// Whether `text` is a zone rule as POSIX writes it: a name and its offset from UTC, then
// perhaps a daylight-saving name, its offset and when it starts and ends (taken as written).
bool isZoneRule(std::string_view text) {
    std::size_t pos = 0;
    if (!readZoneName(text, pos) || !readOffset(text, pos)) {
        return false;
    }
    if (pos == text.size()) {
        return true;
    }
    if (!readZoneName(text, pos)) {
        return false;
    }
    if (pos < text.size() && text[pos] != ',' && !readOffset(text, pos)) {
        return false;
    }
    return pos == text.size() || text[pos] == ',';
}

// Whether `path` is a zone file the C library reads: a file beginning as every one does.
bool isZoneFile(const std::string& path) {
    struct stat status{};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    char magic[4] = {};
    const bool read = std::fread(magic, 1, sizeof magic, file) == sizeof magic;
    std::fclose(file);
    return read && std::string_view(magic, sizeof magic) == "TZif";
}

}  // namespace

std::optional<std::string> timeZoneSettingProblem() {
    const char* tz = std::getenv("TZ");
    if (tz == nullptr) {
        return std::nullopt;
    }
    std::string_view name(tz);
    if (!name.empty() && name.front() == ':') {
        name.remove_prefix(1);
    }
    // An empty TZ is UTC by definition; "UTC" and "GMT" are UTC even without their files.
    if (name.empty() || name == "UTC" || name == "GMT") {
        return std::nullopt;
    }
    std::string path(name);
    if (name.front() != '/') {
        const char* dir = std::getenv("TZDIR");
        path =
            std::string(dir != nullptr && *dir != '\0' ? dir : "/usr/share/zoneinfo") + "/" + path;
    }
    // As the C library does: the file first, then the text as a rule.
    if (isZoneFile(path) || isZoneRule(name)) {
        return std::nullopt;
    }
    return "TZ=" + std::string(tz) + " names no zone file (" + path + ") and no zone rule";
}

void rereadTimeZone() {
    const char* tz = std::getenv("TZ");
    // A rule in TZ has no file that could have changed.
    if (tz != nullptr && timeZoneFile()) {
        // tzset() returns at once for the text it saw last, so it is first shown another spelling
        // of the same file ("/./path" for "/path", "./name" for a name in the zone directory):
        // it reads the file again if it changed, and a thread reading the zone meanwhile sees
        // the same zone. Then the user's own text goes back.
        const std::string original(tz);
        const bool colon = original.front() == ':';
        const std::string name = original.substr(colon ? 1 : 0);
        std::string alias = colon ? ":" : "";
        alias += name.starts_with('/') ? "/." : "./";
        alias += name;
        ::setenv("TZ", alias.c_str(), 1);
        ::tzset();
        ::setenv("TZ", original.c_str(), 1);
    }
    // With TZ unset, tzset() looks at /etc/localtime and reads it again if it was replaced.
    ::tzset();
}

}  // namespace platform
