// A time of day and the clock when the wall clock is set or the zone changes: on a manual clock
// that steps, and for real, with a zone file of the test's own replaced by rename(2) while the
// controller runs on the system clock, the timerfd and the real watch.
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "LaunchedApp.h"
#include "platform/ClockChange.h"
#include "platform/qt/ClockChangeWatch.h"
#include "support/RealEnvironment.h"
#include "support/ScratchZoneFile.h"

namespace app_test {
namespace {

using testing_support::ScratchZoneFile;

// 14:00:00.5 UTC on Monday 2026-01-05: mid-second, as a user's "now" always is.
constexpr double kMondayAfternoon = 1767621600.5;

// "%H:%M:%S" of a wall-clock instant at a fixed offset from UTC, by hand.
std::string clockAt(double instant, int offsetSeconds) {
    const auto t = static_cast<std::time_t>(std::floor(instant)) + offsetSeconds;
    std::tm fields{};
    gmtime_r(&t, &fields);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", fields.tm_hour, fields.tm_min,
                  fields.tm_sec);
    return text;
}

// The text a table cell shows.
std::string cellText(LaunchedApp& app, const char* identifier, int row) {
    const platform::TableColumn column(identifier, 0);
    const platform::CellValue value =
        app.controller->objectValueForTableColumn(*app.ui.remindersTable, column, row);
    return std::holds_alternative<std::string>(value) ? std::get<std::string>(value) : "?";
}

// After the change, the time of day 15:00:00 (set at 14:00:00.5 UTC on 5 January) falls due
// when the clock shows 15:00:00 on 5 January, or at once if that has passed; a delay of two
// hours set beside it keeps counting elapsed time; the clock shows the new time at once, and
// the table what it showed before.
TEST(WallClockChange, ATimeOfDayMovesToWhereTheClockShowsItAndADelayKeepsCounting) {
    struct Case {
        const char* name;
        double wallStep;      // seconds the wall clock is set by
        const char* newZone;  // or the zone the zone file becomes
        double due;           // seconds after the change until 15:00:00 falls due; 0: at once
        const char* clock;    // what the clock shows at once
    };
    const Case cases[] = {
        {"set on half an hour", 1800, nullptr, 1799.5, "14:30:00"},
        {"set back two hours", -7200, nullptr, 3 * 3600 - 0.5, "12:00:00"},
        {"set a second on, from mid-second", 1, nullptr, 3598.5, "14:00:01"},
        {"set on past it: at once, as missed", 2 * 3600, nullptr, 0, "16:00:00"},
        {"set a day back: still the 5th's 15:00", -86400, nullptr, 86400 + 3599.5, "14:00:00"},
        {"zone five hours behind", 0, "America/New_York", 6 * 3600 - 0.5, "09:00:00"},
        {"zone ahead, past it: at once", 0, "Asia/Tokyo", 0, "23:00:00"},
        {"zone half an hour off", 0, "Asia/Kolkata", 0, "19:30:00"},
        {"zone on summer time, the next day there", 0, "Australia/Sydney", 0, "01:00:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app(kMondayAfternoon);
        ASSERT_TRUE(app.loaded());
        ScratchZoneFile zone("UTC");
        std::vector<double> dueAt;  // elapsed time at each due panel of the time of day
        app.env.panels.whileOpen([&](const platform::AlertPanel& panel) {
            if (panel.message == "at three") {
                dueAt.push_back(app.env.clock.elapsed());
            }
        });
        ASSERT_TRUE(app.add({.message = "at three",
                             .hours = 15,
                             .minutes = 0,
                             .seconds = 0,
                             .relative = false,
                             .sound = false}));
        ASSERT_TRUE(app.add({.message = "two hours", .hours = 2, .seconds = 0, .sound = false}));

        const double changedAt = app.env.clock.elapsed();
        if (c.newZone) {
            zone.replace(c.newZone);
            app.env.sendClockChange();
        } else {
            app.env.stepWallClock(c.wallStep);
        }
        EXPECT_EQ(app.ui.timeField->stringValue(), c.clock);
        EXPECT_EQ(cellText(app, "time", 0), "15:00:00");
        EXPECT_EQ(cellText(app, "time", 1), "02:00:00") << "the delay moved with the wall clock";
        if (c.due == 0) {
            ASSERT_EQ(dueAt.size(), 1u) << "not due at once";
            EXPECT_EQ(dueAt[0], changedAt);
            continue;
        }
        EXPECT_TRUE(dueAt.empty());
        // Most of the way in one jump (as a suspend), so a day does not cost 86,400 ticks; had
        // it been due on the way, it would fire at the jump's end, late.
        app.env.jump(c.due - 1);
        EXPECT_TRUE(dueAt.empty()) << "early";
        app.env.advance(1);
        ASSERT_EQ(dueAt.size(), 1u);
        EXPECT_NEAR(dueAt[0], changedAt + c.due, 1e-6);
        EXPECT_EQ(platform::formatDate(app.env.clock.now(), "%d %H:%M:%S"), "05 15:00:00");
    }
}

// For real: the program's own pieces on the system clock, with TZ naming a zone file that is a
// link in a scratch directory; the link is replaced by rename(2), as the desktop does, by one to
// a zone an hour ahead. The clock shows the new zone's time as the change is delivered, and a
// time of day set in the old zone falls due when the new zone's clock shows it.
TEST(WallClockChange, ARenamedZoneFileMovesTheClockAndATimeOfDayForReal) {
    ScratchZoneFile zone("Etc/GMT+1");  // UTC-1 (the zone database's signs are POSIX's)
    testing_support::RealEnvironment env;
    env.environment.setClockChangeSource(platform::makeClockChangeWatch());
    const auto path = platform::Bundle::pathForResource("MainWindow.ui");
    ASSERT_TRUE(path);
    platform::Nib::registerCompiled(compiledMainWindow());
    auto loaded = platform::Nib::load(*path, {}, mainInterfaceClasses());
    ASSERT_TRUE(loaded) << loaded.error();
    auto* controller = dynamic_cast<ReminderController*>((*loaded)->object("ReminderController"));
    ASSERT_TRUE(controller);
    platform::Application application(controller);
    controller->applicationDidFinishLaunching();
    const MainWindowOutlets& ui = controller->outlets();

    // The time of day the UTC clock shows four seconds from now: in UTC-1 an hour and four
    // seconds away, in UTC four seconds.
    const double named = std::floor(env.clock.now()) + 4;
    const std::string typed = clockAt(named, 0);
    std::vector<double> dueAt;
    env.panels.whileOpen([&](const platform::AlertPanel&) { dueAt.push_back(env.clock.now()); });
    ui.reminderMessageField->setStringValue("in the new zone");
    ui.hoursField->setStringValue(typed.substr(0, 2));
    ui.minutesField->setStringValue(typed.substr(3, 2));
    ui.secondsField->setStringValue(typed.substr(6, 2));
    controller->addReminder(nullptr);
    ASSERT_EQ(controller->reminders().size(), 1u);

    // What the clock shows when the change reaches the program: told after the controller.
    std::optional<std::string> shownAtChange;
    double deliveredAt = 0;
    const auto observer = platform::observeClockChanges([&] {
        shownAtChange = ui.timeField->stringValue();
        deliveredAt = env.clock.now();
    });
    const double replacedAt = env.clock.now();
    zone.replace("Etc/UTC");
    testing_support::runEventLoopUntil([&] { return shownAtChange.has_value(); }, 10000);
    ASSERT_TRUE(shownAtChange) << "the change of zone never reached the program";
    std::printf("zone replaced to change delivered: %.3f ms\n", (deliveredAt - replacedAt) * 1e3);
    // The new zone's time, at the second of the delivery or (had the second just turned while
    // the clock was drawn) the one before.
    EXPECT_TRUE(*shownAtChange == clockAt(deliveredAt, 0) ||
                *shownAtChange == clockAt(deliveredAt - 1, 0))
        << *shownAtChange << " at " << clockAt(deliveredAt, 0) << " UTC";

    testing_support::runEventLoopUntil([&] { return !dueAt.empty(); }, 15000);
    ASSERT_EQ(dueAt.size(), 1u) << "the time of day did not fall due in the new zone";
    std::printf("due at %s UTC, %.3f ms after its instant\n", typed.c_str(),
                (dueAt[0] - named) * 1e3);
    EXPECT_GE(dueAt[0], named) << "early";
    // Left in the old zone it would be an hour late; the bound leaves room for a busy machine
    // (the benchmarks measure how late it really is).
    EXPECT_LT(dueAt[0], named + 5.0) << "not at its wall time in the new zone";
}

}  // namespace
}  // namespace app_test
