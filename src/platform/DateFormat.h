#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Formatting of dates and numbers as the window shows them, and the resolution of a time of
// day to an instant on today's date. All of it in the process's local time zone and locale.

namespace platform {

// `instant` (seconds since 1970) in local time, formatted with strftime's conversions
// ("%a", "%d", "%b", "%H:%M:%S", ...) in the process locale. Returns UTF-8.
std::string formatDate(double instant, const char* format);

// The text in capitals, Unicode-aware ("mär" -> "MÄR"); UTF-8 in and out. On Qt's case
// tables (platform/qt/DateFormat.cpp).
std::string uppercase(std::string_view utf8);

// "%02d": at least two digits, zero-padded; wider numbers and the sign in full.
std::string formatTwoDigits(int value);
// "%02d:%02d:%02d".
std::string formatTime(int hours, int minutes, int seconds);

// A date and time as the local clock face shows it, counted as seconds on a calendar without
// time zones (what timegm makes of the fields): 2026-03-29 02:30:00 is the same reading in
// every zone, and names a different instant in each. A time of day keeps its reading when the
// wall clock is set or the zone changes, and is placed again from it.
using ClockReading = std::int64_t;

// The reading hour:minute:second on the local calendar date of `now`, moved on by `laterHours`
// hours on the clock face (so 12 from 20:00 is 08:00 on the next date, whatever daylight saving
// does in between): the date and the time are stepped as calendar fields, so a daylight-saving
// change never shifts it. None for fields out of range (hours 0-23, minutes 0-59, seconds 0-60,
// a second of 60 reading as the next minute; laterHours 0-48) or a `now` the C library cannot
// place.
std::optional<ClockReading> clockReadingOfTimeOfDay(int hour, int minute, int second, double now,
                                                    int laterHours = 0);

// The first instant at which the local clock reads `reading`: the one instant on an ordinary
// day, the first of two where the clocks go back, the jump where they go forward over it.
// None when the C library cannot place it.
std::optional<double> instantOfClockReading(ClockReading reading);

// The zone file the local time comes from: /etc/localtime while TZ is unset, the file TZ names
// (":/path", "/path", or a name under the zone directory, TZDIR or /usr/share/zoneinfo) when
// there is one; none for an empty TZ (UTC) or a TZ that is a rule ("CET-1CEST") and no file.
std::optional<std::string> timeZoneFile();

// What is wrong with TZ when it names neither a zone file nor a zone rule ("Foo/Bar", ":/nowhere",
// a directory), so that the C library silently takes the time for UTC; none when TZ is unset,
// empty or says UTC, or names a zone the C library reads.
std::optional<std::string> timeZoneSettingProblem();

// Makes the C library read the local time zone again, so that what formatDate and the
// resolving above use is the zone file as it is now. tzset() alone re-reads a replaced
// /etc/localtime, but not a zone file named in TZ: it returns at once while TZ holds the text it
// held before, and localtime_r() never looks again.
void rereadTimeZone();

}  // namespace platform
