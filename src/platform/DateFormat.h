#pragma once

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
// tables (platform/qt/Text.cpp).
std::string uppercase(std::string_view utf8);

// "%02d": at least two digits, zero-padded; wider numbers and the sign in full.
std::string formatTwoDigits(int value);
// "%02d:%02d:%02d".
std::string formatTime(int hours, int minutes, int seconds);

// Resolves "today HH:MM:SS" (24-hour, as made by "today %02d:%02d:%02d") to that time of day on
// the local calendar date of `now`, honouring daylight saving (mktime with tm_isdst = -1).
// Returns no instant for text of any other form or fields out of range (hours 0-23, minutes
// 0-59, seconds 0-60).
std::optional<double> resolveTimeToday(std::string_view text, double now);

}  // namespace platform
