#include "platform/DateFormat.h"
#include "support/LocaleGuard.h"
#include "support/ScratchZoneFile.h"
#include "support/TimeZoneGuard.h"

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

using testing_support::LocaleGuard;
using testing_support::ScratchZoneFile;
using testing_support::TimeZoneGuard;

// Monday 2019-01-07 09:05:03 UTC.
constexpr double kMondayInJanuary = 1546851903.0;
// Thursday 2019-03-07 12:00:00 UTC and Thursday 2019-02-07 12:00:00 UTC.
constexpr double kThursdayInMarch = 1551960000.0;
constexpr double kThursdayInFebruary = 1549540800.0;

TEST(DateFormat, FormatsTheClockFieldsInEnglishLocales) {
    TimeZoneGuard zone("UTC");
    for (const char* name : {"C", "C.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(name);
        LocaleGuard locale(name);
        ASSERT_TRUE(locale.ok());
        EXPECT_EQ(platform::formatDate(kMondayInJanuary, "%a"), "Mon");
        EXPECT_EQ(platform::formatDate(kMondayInJanuary, "%d"), "07");
        EXPECT_EQ(platform::formatDate(kMondayInJanuary, "%b"), "Jan");
        EXPECT_EQ(platform::formatDate(kMondayInJanuary, "%H:%M:%S"), "09:05:03");
        EXPECT_EQ(platform::uppercase(platform::formatDate(kMondayInJanuary, "%a")), "MON");
        EXPECT_EQ(platform::uppercase(platform::formatDate(kMondayInJanuary, "%b")), "JAN");
    }
}

TEST(DateFormat, FollowsTheLocalTimeZoneAndDropsTheFraction) {
    TimeZoneGuard zone("Asia/Tokyo");  // UTC+9, no daylight saving
    LocaleGuard locale("C");
    // 09:05:03 UTC is 18:05:03 in Tokyo; a fraction never rounds up to the next second.
    EXPECT_EQ(platform::formatDate(kMondayInJanuary + 0.999, "%H:%M:%S"), "18:05:03");
    // Just before midnight UTC is already the next day there.
    EXPECT_EQ(platform::formatDate(kMondayInJanuary + 15 * 3600, "%a %d"), "Tue 08");
}

TEST(DateFormat, NonEnglishMonthNamesAreUpperCasedAsUnicode) {
    TimeZoneGuard zone("UTC");
    {
        LocaleGuard locale("de_DE.UTF-8");
        if (locale.ok()) {
            const std::string month = platform::formatDate(kThursdayInMarch, "%b");
            EXPECT_EQ(month, "M\xC3\xA4r");                       // "Mär"
            EXPECT_EQ(platform::uppercase(month), "M\xC3\x84R");  // "MÄR"
            EXPECT_EQ(platform::uppercase(platform::formatDate(kThursdayInMarch, "%a")), "DO");
        } else {
            ADD_FAILURE() << "de_DE.UTF-8 is not installed";
        }
    }
    {
        LocaleGuard locale("fr_FR.UTF-8");
        if (locale.ok()) {
            const std::string month = platform::formatDate(kThursdayInFebruary, "%b");
            EXPECT_EQ(month, "f\xC3\xA9vr.");                       // "févr."
            EXPECT_EQ(platform::uppercase(month), "F\xC3\x89VR.");  // "FÉVR."
        } else {
            ADD_FAILURE() << "fr_FR.UTF-8 is not installed";
        }
    }
}

TEST(DateFormat, EmptyFormatGivesEmptyText) {
    EXPECT_EQ(platform::formatDate(kMondayInJanuary, ""), "");
    EXPECT_EQ(platform::uppercase(""), "");
}

TEST(DateFormat, TwoDigitFields) {
    struct Case {
        int value;
        const char* expected;
    };
    const Case cases[] = {{0, "00"},
                          {7, "07"},
                          {59, "59"},
                          {100, "100"},
                          {-5, "-5"},
                          {2147483647, "2147483647"},
                          {-2147483647 - 1, "-2147483648"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::formatTwoDigits(c.value), c.expected);
    }
    EXPECT_EQ(platform::formatTime(8, 5, 9), "08:05:09");
    EXPECT_EQ(platform::formatTime(25, 1, 1), "25:01:01");
    EXPECT_EQ(platform::formatTime(-2147483647 - 1, -2147483647 - 1, -2147483647 - 1),
              "-2147483648:-2147483648:-2147483648");
}

// Local midnight starting 2019-01-07 in UTC.
constexpr double kJanuarySeventhMidnight = 1546819200.0;

// The instant at which the local clock first reads hour:minute:second on the date of `now`, as
// a time of day is placed: its reading, then the instant of that reading.
std::optional<double> placeToday(int hour, int minute, int second, double now) {
    const std::optional<platform::ClockReading> reading =
        platform::clockReadingOfTimeOfDay(hour, minute, second, now);
    return reading ? platform::instantOfClockReading(*reading) : std::nullopt;
}

TEST(TimeOfDay, FieldsInRangeNameAnInstantOnTheDate) {
    TimeZoneGuard zone("UTC");
    const double now = kJanuarySeventhMidnight + 14 * 3600 + 0.5;  // 14:00:00.5
    struct Case {
        int hour;
        int minute;
        int second;
        std::optional<double> secondsAfterMidnight;
    };
    const Case cases[] = {
        {0, 0, 0, 0},
        {15, 30, 0, 15 * 3600 + 30 * 60},
        {8, 5, 9, 8 * 3600 + 5 * 60 + 9},
        {23, 59, 59, 86399},
        {23, 59, 60, 86400},  // a leap second carries over into the next day
        {24, 0, 0, std::nullopt},
        {25, 0, 0, std::nullopt},
        {12, 60, 0, std::nullopt},
        {12, 0, 61, std::nullopt},
        {-1, 0, 0, std::nullopt},
        {12, -1, 0, std::nullopt},
        {12, 0, -1, std::nullopt},
        {2147483647, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hour << ":" << c.minute << ":" << c.second);
        const std::optional<double> placed = placeToday(c.hour, c.minute, c.second, now);
        if (c.secondsAfterMidnight) {
            ASSERT_TRUE(placed.has_value());
            EXPECT_EQ(*placed, kJanuarySeventhMidnight + *c.secondsAfterMidnight);
        } else {
            EXPECT_FALSE(placed.has_value());
        }
    }
}

TEST(TimeOfDay, TodayIsTheLocalDate) {
    TimeZoneGuard zone("Europe/Berlin");
    // 23:30 UTC on 7 January is already 00:30 on 8 January in Berlin (UTC+1 in winter).
    const double now = kJanuarySeventhMidnight + 23.5 * 3600;
    const std::optional<double> noon = placeToday(12, 0, 0, now);
    ASSERT_TRUE(noon.has_value());
    EXPECT_EQ(*noon, kJanuarySeventhMidnight + 86400 + 11 * 3600);  // 8 January 11:00 UTC
}

// 2026-03-29, when Berlin moves its clocks from 02:00 CET to 03:00 CEST, and 2026-10-25, when
// it moves them back from 03:00 CEST to 02:00 CET.
constexpr double kSpringForwardNoon = 1774778400.0;  // 12:00 CEST = 10:00 UTC
constexpr double kSpringForwardMidnightUtc = kSpringForwardNoon - 10 * 3600;
constexpr double kFallBackNoon = 1792926000.0;  // 12:00 CET = 11:00 UTC

TEST(TimeOfDay, DaylightSavingDays) {
    TimeZoneGuard zone("Europe/Berlin");
    LocaleGuard locale("C");

    // On each side of the change the wall-clock time is honoured, so the two instants lie one
    // hour apart though the clock reads two hours apart.
    const auto early = placeToday(1, 30, 0, kSpringForwardNoon);
    const auto late = placeToday(3, 30, 0, kSpringForwardNoon);
    ASSERT_TRUE(early && late);
    EXPECT_EQ(*early, kSpringForwardMidnightUtc + 0.5 * 3600);  // 01:30 CET
    EXPECT_EQ(*late, kSpringForwardMidnightUtc + 1.5 * 3600);   // 03:30 CEST
    EXPECT_EQ(*late - *early, 3600);

    // Asked early in the morning, still in winter time, noon is summer time: the daylight
    // saving flag is worked out for the time asked for, not carried over from `now`.
    const double earlyMorning = kSpringForwardMidnightUtc + 0.25 * 3600;  // 00:15 CET
    const auto noon = placeToday(12, 0, 0, earlyMorning);
    ASSERT_TRUE(noon.has_value());
    EXPECT_EQ(*noon, kSpringForwardNoon);

    // 02:30 does not exist that day: it resolves to the instant the clocks jump, 03:00 CEST,
    // the first at which the clock reads 02:30 or later.
    const auto missing = placeToday(2, 30, 0, kSpringForwardNoon);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(*missing, kSpringForwardMidnightUtc + 3600);
    EXPECT_EQ(platform::formatDate(*missing, "%H:%M:%S"), "03:00:00");

    // 02:30 comes twice in autumn: the first, in summer time (00:30 UTC), not the second.
    const auto twice = placeToday(2, 30, 0, kFallBackNoon);
    ASSERT_TRUE(twice.has_value());
    EXPECT_EQ(*twice, kFallBackNoon - 10.5 * 3600);

    // Every time that exists on either day formats back to itself.
    struct Shown {
        int hour;
        int minute;
        int second;
        const char* text;
    };
    const Shown times[] = {{0, 0, 0, "00:00:00"},  {1, 30, 0, "01:30:00"},  {1, 59, 59, "01:59:59"},
                           {2, 30, 0, "02:30:00"}, {3, 0, 0, "03:00:00"},   {3, 30, 0, "03:30:00"},
                           {12, 0, 0, "12:00:00"}, {23, 59, 59, "23:59:59"}};
    for (const double day : {kSpringForwardNoon, kFallBackNoon}) {
        for (const Shown& time : times) {
            if (day == kSpringForwardNoon && time.hour == 2) {
                continue;
            }
            SCOPED_TRACE(std::string(time.text) +
                         (day == kSpringForwardNoon ? " spring" : " autumn"));
            const auto resolved = placeToday(time.hour, time.minute, time.second, day);
            ASSERT_TRUE(resolved.has_value());
            EXPECT_EQ(platform::formatDate(*resolved, "%H:%M:%S"), time.text);
            EXPECT_EQ(platform::formatDate(*resolved, "%d"), platform::formatDate(day, "%d"));
        }
    }
}

}  // namespace

namespace {

// Sets or unsets an environment variable for the guard's lifetime.
class EnvironmentGuard {
  public:
    EnvironmentGuard(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvironmentGuard() {
        if (previous_) {
            ::setenv(name_, previous_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
        ::tzset();
    }
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;

  private:
    const char* name_;
    std::optional<std::string> previous_;
};

TEST(DateFormat, TheZoneFileIsTheOneTzNames) {
    // A zone directory of the test's own holding a file named like a rule: releases differ in
    // which such names the system's zoneinfo still has.
    char scratch[] = "/tmp/chimora-zones-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch), nullptr);
    const std::string rulelike = std::string(scratch) + "/EST5EDT";
    std::ofstream(rulelike) << "TZif";
    struct Case {
        const char* tz;  // null: unset
        const char* tzdir;
        std::optional<std::string> file;
    };
    const Case cases[] = {
        {nullptr, nullptr, "/etc/localtime"},
        {":/scratch/localtime", nullptr, "/scratch/localtime"},
        {"/scratch/localtime", nullptr, "/scratch/localtime"},
        {"Europe/Berlin", nullptr, "/usr/share/zoneinfo/Europe/Berlin"},
        {":Europe/Berlin", "/usr/share/zoneinfo/", "/usr/share/zoneinfo//Europe/Berlin"},
        {"EST5EDT", scratch, rulelike},  // a rule that is also a file
        {"CET-1CEST,M3.5.0,M10.5.0/3", nullptr, std::nullopt},
        {"Europe/Berlin", "/nonexistent", std::nullopt},
        {"", nullptr, std::nullopt},
        {":", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tz ? c.tz : "(unset)");
        EnvironmentGuard tz("TZ", c.tz);
        EnvironmentGuard tzdir("TZDIR", c.tzdir);
        EXPECT_EQ(platform::timeZoneFile(), c.file);
    }
    ::unlink(rulelike.c_str());
    ::rmdir(scratch);
}

// A TZ that names nothing the C library can read gives UTC without a word from it: the program
// says so. Everything it can read (a zone file, a rule, an empty TZ) is no problem.
TEST(DateFormat, ATzThatNamesNoZoneIsAProblemAndOneThatNamesAnyIsNot) {
    char scratch[] = "/tmp/chimora-zones-XXXXXX";
    ASSERT_NE(::mkdtemp(scratch), nullptr);
    const std::string zone = std::string(scratch) + "/Zone";
    std::ofstream(zone) << "TZif2 and the rest of a zone file";
    const std::string notZone = std::string(scratch) + "/Notes";
    std::ofstream(notZone) << "not a zone file";
    const std::string directory = std::string(scratch) + "/Area";
    ASSERT_EQ(::mkdir(directory.c_str(), 0700), 0);
    struct Case {
        std::string tz;  // empty with `unset`
        bool problem;
        bool unset = false;
    };
    const Case cases[] = {
        {"", false, true},
        {"", false},
        {":", false},
        {"UTC", false},
        {"Zone", false},
        {":" + zone, false},
        {zone, false},
        {"CET-1CEST", false},
        {"CET-1CEST,M3.5.0,M10.5.0/3", false},
        {"EST5EDT", false},
        {"EST+5", false},
        {"<+03>-3", false},
        {"NZST-12:00:00NZDT-13:00:00,M10.1.0,M3.3.0", false},
        {"Foo/Bar", true},
        {"Foo", true},
        {":/nonexistent", true},
        {"/nonexistent", true},
        {":" + directory, true},
        {"Area", true},
        {notZone, true},
        {"CET-1CEST junk", true},
        {"AB-1", true},
    };
    const EnvironmentGuard tzdir("TZDIR", scratch);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unset ? "(unset)" : "TZ=" + c.tz);
        const EnvironmentGuard tz("TZ", c.unset ? nullptr : c.tz.c_str());
        const std::optional<std::string> problem = platform::timeZoneSettingProblem();
        EXPECT_EQ(problem.has_value(), c.problem) << problem.value_or("");
        if (problem) {
            EXPECT_NE(problem->find("TZ=" + c.tz + " names no zone file"), std::string::npos)
                << *problem;
        }
    }
    ::unlink(zone.c_str());
    ::unlink(notZone.c_str());
    ::rmdir(directory.c_str());
    ::rmdir(scratch);
}

// The trap: with TZ naming a zone file, tzset() keeps the zone it read while TZ's text stays the
// same, so a replaced file is read again only by rereadTimeZone; the text of TZ is left as it was.
TEST(DateFormat, AReplacedZoneFileNamedInTzIsReadAgain) {
    for (const bool colon : {true, false}) {
        SCOPED_TRACE(colon ? "TZ=:/path" : "TZ=/path");
        ScratchZoneFile zone("Asia/Tokyo");
        const std::string tz = (colon ? ":" : "") + zone.path();
        ::setenv("TZ", tz.c_str(), 1);
        ::tzset();
        EXPECT_EQ(platform::formatDate(kMondayInJanuary, "%H:%M %Z"), "18:05 JST");
        zone.replace("Europe/Berlin");
        ::tzset();
        EXPECT_EQ(platform::formatDate(kMondayInJanuary, "%H:%M %Z"), "18:05 JST")
            << "tzset() read the file again by itself: the trap is gone";
        platform::rereadTimeZone();
        EXPECT_EQ(platform::formatDate(kMondayInJanuary, "%H:%M %Z"), "10:05 CET");
        EXPECT_EQ(std::getenv("TZ"), tz);
        // Nothing changed: the same zone.
        platform::rereadTimeZone();
        EXPECT_EQ(platform::formatDate(kMondayInJanuary, "%H:%M %Z"), "10:05 CET");
    }
    // A rule has no file: the zone stays.
    TimeZoneGuard rule("JST-9");
    platform::rereadTimeZone();
    EXPECT_EQ(platform::formatDate(kMondayInJanuary, "%H:%M %Z"), "18:05 JST");
    EXPECT_STREQ(std::getenv("TZ"), "JST-9");
}

}  // namespace
