// What the reminders table shows in each column, and the clock above it.
#include <memory>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "LaunchedApp.h"
#include "platform/Image.h"
#include "support/LocaleGuard.h"

namespace app_test {
namespace {

using TableTest = AppTest;

// Asks the controller for cells directly, so the tests see the values themselves and not how they
// are drawn. Nothing is kept between calls, so a reading after the clock moves is a fresh one. It
// holds references, so the controller and the table must outlive it.
class Cells {
  public:
    Cells(ReminderController& controller, platform::TableView& table)
        : controller_(controller), table_(table) {}

    platform::CellValue value(const std::string& identifier, int row) {
        // A column made up for this call, which lets a test ask for any identifier, including
        // misspelt ones.
        const platform::TableColumn column(identifier, 0);
        return controller_.objectValueForTableColumn(table_, column, row);
    }
    // A cell of another kind gives a marker string, so a wrong type shows up as a failed
    // comparison and not as an exception from std::get.
    std::string text(const std::string& identifier, int row) {
        const platform::CellValue cell = value(identifier, row);
        return std::holds_alternative<std::string>(cell) ? std::get<std::string>(cell)
                                                         : "<not text>";
    }
    std::shared_ptr<const platform::Image> image(const std::string& identifier, int row) {
        const platform::CellValue cell = value(identifier, row);
        return std::holds_alternative<std::shared_ptr<const platform::Image>>(cell)
                   ? std::get<std::shared_ptr<const platform::Image>>(cell)
                   : nullptr;
    }

  private:
    ReminderController& controller_;
    platform::TableView& table_;
};

// The tests compare shared pointers, so they rely on imageNamed returning the same object for the
// same name.
std::shared_ptr<const platform::Image> named(const char* name) {
    return platform::Image::imageNamed(name);
}

// The two reminders have opposite relative, repeats, sound and panel settings, so each of those
// columns is seen in both states.
TEST_F(TableTest, EachColumnShowsItsSettingOfTheReminder) {
    app.add({.message = "relative, repeating, silent",
             .minutes = 1,
             .seconds = 30,
             .relative = true,
             .repeats = true,
             .sound = false,
             .panel = true});
    app.add({.message = "time of day, once, no panel",
             .hours = 7,
             .minutes = 30,
             .seconds = 0,
             .relative = false,
             .repeats = false,
             .sound = true,
             .panel = false});
    Cells cells(controller(), *ui.remindersTable);

    EXPECT_EQ(cells.text("reminder", 0), "relative, repeating, silent");
    EXPECT_EQ(cells.image("expired", 0), named("Valid"));
    EXPECT_EQ(cells.text("time", 0), "00:01:30");
    EXPECT_EQ(cells.image("absolute_relative", 0), named("RelativeTime"));
    EXPECT_EQ(cells.image("once_repeats", 0), named("RepeatOn"));
    EXPECT_EQ(cells.image("sound", 0), named("SoundOff"));
    EXPECT_EQ(cells.image("alert_panel", 0), named("PanelOn"));

    EXPECT_EQ(cells.text("reminder", 1), "time of day, once, no panel");
    EXPECT_EQ(cells.image("expired", 1), named("Valid"));
    EXPECT_EQ(cells.text("time", 1), "07:30:00");
    EXPECT_EQ(cells.image("absolute_relative", 1), named("AbsoluteTime"));
    EXPECT_EQ(cells.image("once_repeats", 1), named("RepeatOff"));
    EXPECT_EQ(cells.image("sound", 1), named("SoundOn"));
    EXPECT_EQ(cells.image("alert_panel", 1), named("PanelOff"));

    // A relative reminder counts down; a time of day shows the time it was set for.
    app.env.advance(0.5);
    // 90 seconds less 0.5 leaves 89.5; the fraction is dropped, giving 89 seconds.
    EXPECT_EQ(cells.text("time", 0), "00:01:29");
    EXPECT_EQ(cells.text("time", 1), "07:30:00");
}

TEST_F(TableTest, IdentifiersCompareExactly) {
    app.add();
    Cells cells(controller(), *ui.remindersTable);
    // Near misses: other case, a trailing space, a shortened or lengthened name, and no name. Each
    // must give the empty value, std::monostate, and not the cell of the closest column.
    for (const char* identifier : {"Time", "TIME", "time ", "Reminder", "expire", "", "sounds"}) {
        EXPECT_TRUE(std::holds_alternative<std::monostate>(cells.value(identifier, 0)))
            << '"' << identifier << '"';
    }
}

TEST_F(TableTest, AFiredOneShotShowsExpiredAndZeroTime) {
    app.add({.message = "once", .seconds = 3, .sound = false, .panel = false});
    app.add({.message = "seven thirty",
             .hours = 7,
             .minutes = 30,
             .seconds = 0,
             .relative = false,
             .sound = false,
             .panel = false});
    Cells cells(controller(), *ui.remindersTable);

    app.env.advance(3);
    EXPECT_EQ(cells.image("expired", 0), named("Expired"));
    EXPECT_EQ(cells.text("time", 0), "00:00:00");
    EXPECT_EQ(cells.image("absolute_relative", 0), named("RelativeTime"));
    EXPECT_EQ(cells.text("reminder", 0), "once");

    // 22:13:20 UTC now: 07:30 is tomorrow morning. Before and after it fires, it shows 07:30:00.
    EXPECT_EQ(cells.text("time", 1), "07:30:00");
    // From about 22:13, ten hours on is about 08:13, past the 07:30 due time, so this one jump
    // takes the reminder from pending to expired.
    app.env.jump(10 * 3600);
    EXPECT_EQ(cells.image("expired", 1), named("Expired"));
    EXPECT_EQ(cells.text("time", 1), "07:30:00");
}

TEST_F(TableTest, HoursAreShownInFull) {
    // The editor offers at most 23 hours; a reminder set to 100 hours shows all its digits.
    const Editor editor{.message = "long"};
    const std::shared_ptr<Reminder> reminder = app.add(editor);
    ASSERT_NE(reminder, nullptr);
    // Setting the reminder directly goes round the editor's limit and replaces the timer that Add
    // started. The hours are not carried into days, and two digits are a minimum width, not a
    // maximum.
    reminder->setReminder(100, 0, 0, [](platform::Timer&) {}, editor.settings(), editor.message);
    Cells cells(controller(), *ui.remindersTable);
    EXPECT_EQ(cells.text("time", 0), "100:00:00");
}

TEST(Clock, ShowsWeekdayDayMonthAndTimeAfterOneTick) {
    // The weekday and month names depend on the locale; in "C" they are Mon and Jan, which the
    // clock shows in capitals. The guard must be in place before the tick that fills the fields.
    testing_support::LocaleGuard english("C", LC_TIME);
    // Monday 7 January 2019, 09:05:02 UTC; the first tick comes a second later.
    LaunchedApp app(1'546'851'902.0);
    ASSERT_TRUE(app.loaded());

    app.env.advance(1);

    EXPECT_EQ(app.ui.dayField->stringValue(), "MON");
    EXPECT_EQ(app.ui.dateField->stringValue(), "07");
    EXPECT_EQ(app.ui.monthField->stringValue(), "JAN");
    EXPECT_EQ(app.ui.timeField->stringValue(), "09:05:03");
}

TEST(Clock, FollowsTheLocalTimeZone) {
    testing_support::LocaleGuard english("C", LC_TIME);
    LaunchedApp app(1'546'851'902.0);
    ASSERT_TRUE(app.loaded());
    // Set after the launch, so the zone must be read at the tick and not kept from the start. A
    // POSIX zone string counts offsets west of UTC as positive, hence -9 for a zone to the east.
    ScopedTimeZone tokyo("JST-9");  // nine hours east of UTC: 18:05 the same day

    app.env.advance(1);

    EXPECT_EQ(app.ui.timeField->stringValue(), "18:05:03");
    EXPECT_EQ(app.ui.dayField->stringValue(), "MON");
}

}  // namespace
}  // namespace app_test
