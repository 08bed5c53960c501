// Fuzzes platform::resolveTimeToday. Half the inputs are shaped like "today HH:MM:SS" (fields
// of any width and value, sometimes with trailing bytes), the rest are arbitrary text; `now` is
// one of a few fixed instants (ordinary days and daylight-saving change-over days) in one of a
// few time zones, or, rarely, any double at all.
//
// What must hold, else the program aborts:
// - an instant comes back exactly when the text is "today H:M:S" with decimal fields in range
//   (hours 0-23, minutes 0-59, seconds 0-60), for every sane `now`;
// - that instant, formatted back with "%H:%M:%S", reads the requested fields on the date of
//   `now` (a second of 60 reads as the next minute), and it is the first instant that does;
// - unless the requested time falls in a daylight-saving gap, in which case the instant is the
//   jump itself: the clock reads later than requested, by at most the jump, and a second
//   earlier it read earlier than requested.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include <fuzzer/FuzzedDataProvider.h>

#include "platform/DateFormat.h"

namespace {

const char* const kZones[] = {"UTC", "Europe/Berlin", "Australia/Lord_Howe", "America/Santiago",
                              "Pacific/Apia"};

const double kNows[] = {
    1'700'000'000.0,  // an ordinary day, 2023-11-14
    1'711'879'200.0,  // 2024-03-31, Berlin springs forward at 02:00
    1'729'989'000.0,  // 2024-10-27, Berlin falls back at 03:00
    1'728'176'400.0,  // 2024-10-06, Lord Howe springs forward half an hour at 02:00
    1'725'807'600.0,  // 2024-09-08, Santiago skips from midnight to 01:00
    1'712'491'200.0,  // 2024-04-07, Santiago and Lord Howe fall back
    1'325'160'000.0,  // 2011-12-29, the day before Apia skipped a whole day
    0.25,             // the epoch, with a fraction
    -86'399.5,        // before the epoch
    10'000'000'000.0  // the year 2286
};

struct Fields {
    int hour;
    int minute;
    int second;
};

bool allDigits(std::string_view part) {
    if (part.empty()) {
        return false;
    }
    for (char c : part) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The value of a run of digits; any value past 9999 reads as 9999, which no field accepts.
int fieldValue(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    return digits.size() > 4 ? 9999 : std::stoi(std::string(digits));
}

// The fields the text asks for when it is one that must resolve, read by splitting at the
// colons rather than scanning as the code under test does.
std::optional<Fields> expectedFields(std::string_view text) {
    constexpr std::string_view prefix = "today ";
    if (text.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    text.remove_prefix(prefix.size());
    const std::size_t first = text.find(':');
    if (first == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view h = text.substr(0, first);
    const std::string_view m = text.substr(first + 1, second - first - 1);
    const std::string_view s = text.substr(second + 1);
    if (!allDigits(h) || !allDigits(m) || !allDigits(s)) {
        return std::nullopt;
    }
    const Fields fields{fieldValue(h), fieldValue(m), fieldValue(s)};
    if (fields.hour > 23 || fields.minute > 59 || fields.second > 60) {
        return std::nullopt;
    }
    return fields;
}

[[noreturn]] void fail(const char* what, std::string_view text, double now) {
    std::fprintf(stderr, "%s: text \"%.*s\", now %.17g, TZ %s\n", what,
                 static_cast<int>(text.size()), text.data(), now, std::getenv("TZ"));
    std::abort();
}

// Days since 1970 of the local calendar date of `t`.
long long localDay(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    std::tm date{};
    date.tm_year = local.tm_year;
    date.tm_mon = local.tm_mon;
    date.tm_mday = local.tm_mday;
    // Midnight UTC of that date: an exact multiple of a day.
    return static_cast<long long>(timegm(&date)) / 86'400;
}

long long utcOffset(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

// Whether `now` lies well inside what localtime and mktime handle: about 1653 to 5138.
bool sane(double now) {
    return now > -1e10 && now < 1e11;
}

void check(std::string_view text, double now) {
    const std::optional<double> resolved = platform::resolveTimeToday(text, now);
    const std::optional<Fields> expected = expectedFields(text);
    if (resolved && !expected) {
        fail("resolved text that names no valid time of day", text, now);
    }
    if (!resolved) {
        if (expected && sane(now)) {
            fail("no instant for a valid time of day", text, now);
        }
        return;
    }
    if (!sane(now)) {
        return;  // an instant was found: enough that nothing broke on the way
    }

    // The formatted fields, counted from the start of the local date of `now`.
    const std::string shown = platform::formatDate(*resolved, "%H:%M:%S");
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (shown.size() != 8 ||
        std::sscanf(shown.c_str(), "%2d:%2d:%2d", &hour, &minute, &second) != 3) {
        fail("the instant does not format as HH:MM:SS", text, now);
    }
    const auto instant = static_cast<std::time_t>(*resolved);
    if (static_cast<double>(instant) != *resolved) {
        fail("the instant is not a whole second", text, now);
    }
    const long long nowDay = localDay(static_cast<std::time_t>(std::floor(now)));
    const long long shownSeconds =
        (localDay(instant) - nowDay) * 86'400 + hour * 3600 + minute * 60 + second;
    const long long askedSeconds = expected->hour * 3600 + expected->minute * 60 + expected->second;
    const long long off = shownSeconds - askedSeconds;
    if (off == 0) {
        // Where the clocks went back, the same reading came once before: that one was wanted.
        const long long back = utcOffset(instant - 6 * 3600) - utcOffset(instant);
        if (back > 0 &&
            instant - back + utcOffset(instant - back) == instant + utcOffset(instant)) {
            fail("the instant is the second of two with that reading", text, now);
        }
        return;
    }
    // A gap: the clocks jumped forward at this very instant, over the time requested.
    const long long jump = utcOffset(instant) - utcOffset(instant - 1);
    if (jump <= 0 || off <= 0 || off > jump) {
        fail("the instant formats back to other fields", text, now);
    }
}

std::string field(FuzzedDataProvider& input) {
    std::string digits(input.ConsumeIntegralInRange<int>(0, 3), '0');
    digits += std::to_string(input.ConsumeBool() ? input.ConsumeIntegralInRange<int>(0, 61)
                                                 : input.ConsumeIntegral<std::uint32_t>());
    return digits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const char* zone = input.PickValueInArray(kZones);
    const char* current = std::getenv("TZ");
    if (current == nullptr || std::strcmp(current, zone) != 0) {
        setenv("TZ", zone, 1);
        tzset();
    }
    const double now = input.ConsumeIntegralInRange<int>(0, 15) == 0
                           ? input.ConsumeFloatingPoint<double>()
                           : input.PickValueInArray(kNows);
    std::string text;
    if (input.ConsumeBool()) {
        text = "today " + field(input) + ":" + field(input) + ":" + field(input);
        if (input.ConsumeIntegralInRange<int>(0, 7) == 0) {
            text += input.ConsumeRandomLengthString(8);
        }
    } else {
        text = input.ConsumeRemainingBytesAsString();
    }
    check(text, now);
    return 0;
}
