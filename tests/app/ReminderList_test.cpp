// Add, Replace, Cancel and Delete: what each does to the list and the selection, and how each
// refuses.
#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QTableView>

#include <gtest/gtest.h>

#include "LaunchedApp.h"

namespace app_test {
namespace {

using ListTest = AppTest;

// Expects exactly one refusal: the beep, then the warning panel with only "OK".
void expectRefusal(LaunchedApp& app, const char* message) {
    // The count is exact, so a caller that has caused an earlier beep or panel must call
    // forgetBeepsAndPanels first, or the checks here see the old ones too.
    EXPECT_EQ(app.env.beeper.count, 1);
    // Guards the index on the next line: with no panel shown, shown()[0] would read past the end.
    // An ASSERT leaves only this helper, so the calling test goes on with its own checks.
    ASSERT_EQ(app.env.panels.shown().size(), 1u);
    const platform::AlertPanel& panel = app.env.panels.shown()[0];
    EXPECT_EQ(panel.title, "Chimora Warning");
    EXPECT_EQ(panel.message, message);
    EXPECT_EQ(panel.defaultButton, "OK");
    EXPECT_EQ(panel.alternateButton, std::nullopt);
    EXPECT_EQ(panel.otherButton, std::nullopt);
}

struct AddCase {
    const char* name;
    bool relative;
    int hours, minutes, seconds;
    bool accepted;
};

// The cases share one app, so the list grows with each accepted case; size and selection are
// therefore compared with values taken just before each Add. The two zero cases differ only in the
// relative flag: 00:00:00 is refused as a delay but means midnight as a time of day.
TEST_F(ListTest, AddRefusesARelativeDelayOfZero) {
    const AddCase cases[] = {
        {"relative 00:00:00 refused", true, 0, 0, 0, false},
        {"midnight accepted", false, 0, 0, 0, true},
        {"relative one second accepted", true, 0, 0, 1, true},
        {"relative one minute accepted", true, 0, 1, 0, true},
        {"relative one hour accepted", true, 1, 0, 0, true},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.name);
        app.forgetBeepsAndPanels();
        const std::size_t before = app.reminders().size();
        const int selectedBefore = ui.remindersTable->selectedRow();
        app.compose(
            {.hours = c.hours, .minutes = c.minutes, .seconds = c.seconds, .relative = c.relative});

        EXPECT_EQ(controller().addReminder(ui.addButton, -1), c.accepted);

        if (c.accepted) {
            EXPECT_EQ(app.reminders().size(), before + 1);
            EXPECT_EQ(app.env.beeper.count, 0);
            EXPECT_TRUE(app.env.panels.shown().empty());
            EXPECT_TRUE(app.reminders().back()->getValid());
        } else {
            expectRefusal(app, "Relative Delay time must be greater than zero!");
            EXPECT_EQ(app.reminders().size(), before);
            EXPECT_EQ(ui.remindersTable->selectedRow(), selectedBefore);
        }
    }
}

// A paste of any length reaches the field whole; Add takes up to 10,000 characters (not bytes)
// and refuses a longer message with its length and the limit, never cutting it.
TEST_F(ListTest, AMessageIsTakenWholeUpToTheLimitAndRefusedPastIt) {
    // The limit text is 10,000 characters but 20,000 bytes, so a limit counted in bytes would
    // refuse it. Adding "!" makes 10,001 characters in 20,001 bytes, and the refusal must name
    // 10001.
    std::string atLimit;
    for (int i = 0; i < 10000; ++i) {
        atLimit += "\u00e9";  // two bytes in UTF-8
    }
    const struct {
        const char* name;
        std::string message;
        const char* refusal;
    } cases[] = {
        {"10,000 characters", atLimit, nullptr},
        {"10,001 characters", atLimit + "!",
         "The message is too long: it has 10001 characters, and a reminder's message can have "
         "at most 10000."},
        {"a pasted megabyte", std::string(1024 * 1024, 'x'),
         "The message is too long: it has 1048576 characters, and a reminder's message can have "
         "at most 10000."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.compose({.message = ""});
        lineEdit(ui.reminderMessageField)->insert(QString::fromStdString(c.message));
        // Checked before Add is pressed, so that text cut by the field is not mistaken for text
        // cut by Add. A QLineEdit holds 32767 characters unless its maxLength is raised, far fewer
        // than the 1048576 of the last case.
        ASSERT_EQ(ui.reminderMessageField->stringValue(), c.message);
        app.forgetBeepsAndPanels();
        const std::size_t before = app.reminders().size();
        app.press(ui.addButton);
        if (c.refusal) {
            expectRefusal(app, c.refusal);
            EXPECT_EQ(app.reminders().size(), before);
        } else {
            ASSERT_EQ(app.reminders().size(), before + 1);
            EXPECT_EQ(app.reminders().back()->stringValue(), c.message);
        }
    }
}

// The message holds markup, percent signs and an entity, so it would come back changed if it were
// read as HTML or as a format string on its way to the reminder.
TEST_F(ListTest, AddBuildsTheReminderFromTheEditorFieldsAndMatrices) {
    const Editor editor{.message = "<b>50%</b> %d &amp;",
                        .hours = 0,
                        .minutes = 2,
                        .seconds = 30,
                        .relative = true,
                        .repeats = true,
                        .sound = false,
                        .panel = true};
    app.compose(editor);
    // The fields count, not the sliders.
    ui.minutesSlider->setIntValue(40);
    app.choose(ui.addMenuItem);

    ASSERT_EQ(app.reminders().size(), 1u);
    const Reminder& reminder = *app.reminders()[0];
    EXPECT_EQ(reminder.stringValue(), editor.message);
    EXPECT_TRUE(reminder.getRelative());
    EXPECT_TRUE(reminder.getRepeats());
    EXPECT_FALSE(reminder.shouldEmitSound());
    EXPECT_TRUE(reminder.shouldShowAlertPanel());
    // Starts at -1 so that a value remainingTime failed to write would show. The clock has not
    // moved since Add, so the full 0:02:30 is left; had the slider counted, the minutes would be
    // 40.
    int hr = -1, min = -1, sec = -1;
    reminder.remainingTime(hr, min, sec);
    EXPECT_EQ((std::vector{hr, min, sec}), (std::vector{0, 2, 30}));

    // An empty message is a message too.
    app.add({.message = ""});
    EXPECT_EQ(app.reminders().size(), 2u);
    EXPECT_EQ(app.reminders()[1]->stringValue(), "");
}

// Rows 0 to 2 hold the first three. Appending "fourth" makes row 3; inserting at 0 moves three[0]
// to row 1, three[2] to row 3 and "fourth" to row 4; "last" then lands in row 5, giving six rows.
TEST_F(ListTest, AddPlacesTheReminderAndSelectsItsRow) {
    app.addSeveral(3);
    const std::vector<std::shared_ptr<Reminder>> three = app.reminders();

    // Appending selects the new last row.
    app.add({.message = "fourth"});
    EXPECT_EQ(app.reminders().size(), 4u);
    EXPECT_EQ(app.reminders()[3]->stringValue(), "fourth");
    EXPECT_EQ(ui.remindersTable->selectedRow(), 3);

    // At index 0: the others move down one row.
    app.compose({.message = "first"});
    EXPECT_TRUE(controller().addReminder(nullptr, 0));
    EXPECT_EQ(app.reminders()[0]->stringValue(), "first");
    EXPECT_EQ(app.reminders()[1], three[0]);
    EXPECT_EQ(app.reminders()[3], three[2]);
    EXPECT_EQ(ui.remindersTable->selectedRow(), 0);

    // Any negative row appends.
    app.compose({.message = "last"});
    EXPECT_TRUE(controller().addReminder(nullptr, -5));
    EXPECT_EQ(app.reminders().back()->stringValue(), "last");
    EXPECT_EQ(ui.remindersTable->selectedRow(), 5);

    // Two reminders with the same settings are two rows.
    EXPECT_EQ(controller().numberOfRowsInTableView(*ui.remindersTable), 6);
}

// Add selects the new row but leaves the row commands disabled; it takes a click on that row to
// enable them. This is why the tests that use these controls call clickRow first.
TEST_F(ListTest, AfterTheFirstAddTheCommandsWaitForAClick) {
    app.add();
    EXPECT_EQ(ui.remindersTable->selectedRow(), 0);
    for (platform::Control* control : ui.listActions()) {
        EXPECT_FALSE(control->isEnabled());
    }
    app.clickRow(0);
    for (platform::Control* control : ui.listActions()) {
        EXPECT_TRUE(control->isEnabled());
    }
}

TEST_F(ListTest, ReplacePutsANewReminderInTheSelectedRow) {
    app.addSeveral(4);
    // Copies the shared pointer, which keeps the old reminder alive after it leaves the list, so
    // that its getValid can still be asked below.
    const auto old = app.reminders()[2];
    app.clickRow(2);
    // Lets 20 seconds pass so that the start time matters: a replacement timed from the old
    // reminder's start would show 04:40 in the editor and not 05:00.
    app.env.advance(20);

    app.compose({.message = "replacement", .minutes = 5, .seconds = 0, .sound = false});
    app.press(ui.replaceButton);

    ASSERT_EQ(app.reminders().size(), 4u);
    const auto& replacement = app.reminders()[2];
    EXPECT_NE(replacement, old);
    EXPECT_EQ(replacement->stringValue(), "replacement");
    EXPECT_FALSE(replacement->shouldEmitSound());
    EXPECT_TRUE(replacement->getValid());
    EXPECT_FALSE(old->getValid());  // stopped: it never falls due
    EXPECT_EQ(ui.remindersTable->selectedRow(), 2);
    // Timed from now, and shown in the editor.
    EXPECT_EQ(ui.minutesField->stringValue(), "05");
    EXPECT_EQ(ui.secondsField->stringValue(), "00");
    EXPECT_EQ(ui.reminderMessageField->stringValue(), "replacement");
    EXPECT_EQ(app.reminders()[1]->stringValue(), "reminder 1");
    EXPECT_EQ(app.reminders()[3]->stringValue(), "reminder 3");
    EXPECT_EQ(app.env.beeper.count, 0);
}

// The delay must be checked before the old reminder is stopped or taken out, otherwise a refusal
// would lose it. Comparing the vectors compares pointers, so a reminder swapped for an equal copy
// or moved to another row would fail too.
TEST_F(ListTest, ARefusedReplaceKeepsTheOldReminderRunning) {
    app.addSeveral(3);
    const std::vector<std::shared_ptr<Reminder>> before = app.reminders();
    app.clickRow(1);
    app.forgetBeepsAndPanels();

    app.compose({.hours = 0, .minutes = 0, .seconds = 0, .relative = true});
    app.choose(ui.replaceMenuItem);

    expectRefusal(app, "Relative Delay time must be greater than zero!");
    EXPECT_EQ(app.reminders(), before);
    EXPECT_TRUE(before[1]->getValid());
    EXPECT_EQ(ui.remindersTable->selectedRow(), 1);
}

struct NothingSelectedCase {
    const char* name;
    void (ReminderController::*command)(platform::Control*);
    const char* message;
};

TEST_F(ListTest, CommandsWithNoRowSelectedRefuse) {
    const NothingSelectedCase cases[] = {
        {"replace", &ReminderController::replaceReminder, "Nothing to replace!"},
        {"cancel", &ReminderController::cancelSelectedReminder, "Nothing to cancel!"},
        {"delete", &ReminderController::deleteSelectedReminder, "Nothing to delete!"},
    };
    // The empty pass has to come first, since both passes use the same app and the second adds two
    // reminders. Together they show that the refusal depends on the selection and not on an empty
    // list.
    for (const bool withReminders : {false, true}) {
        if (withReminders) {
            app.addSeveral(2);
            ui.remindersTable->selectRow(-1, false);
        }
        for (const NothingSelectedCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (withReminders ? " with reminders" : " empty"));
            app.forgetBeepsAndPanels();
            (controller().*c.command)(nullptr);
            expectRefusal(app, c.message);
            EXPECT_EQ(app.reminders().size(), withReminders ? 2u : 0u);
            for (const auto& reminder : app.reminders()) {
                EXPECT_TRUE(reminder->getValid());
            }
        }
    }
}

// Unlike Delete, Cancel stops the reminder but keeps the same object in the same row, and the
// selection does not move. That is why the command can be given a second time for the same row.
TEST_F(ListTest, CancelLeavesTheReminderInItsRowAsExpired) {
    app.addSeveral(3);
    const std::vector<std::shared_ptr<Reminder>> before = app.reminders();
    app.clickRow(1);

    app.press(ui.cancelButton);

    EXPECT_EQ(app.reminders(), before);
    EXPECT_FALSE(before[1]->getValid());
    EXPECT_TRUE(before[0]->getValid());
    EXPECT_TRUE(before[2]->getValid());
    EXPECT_EQ(ui.remindersTable->selectedRow(), 1);
    // The editor shows it as expired.
    EXPECT_EQ(ui.secondsField->stringValue(), "00");

    // Cancelling it again changes nothing in the list, and still reloads the editor.
    ui.reminderMessageField->setStringValue("edited");
    app.choose(ui.cancelMenuItem);
    EXPECT_EQ(app.reminders(), before);
    EXPECT_EQ(ui.reminderMessageField->stringValue(), "reminder 1");
    EXPECT_EQ(app.env.beeper.count, 0);
    EXPECT_TRUE(app.env.panels.shown().empty());
}

// The row expected after a delete is the selected one less one, but not below 0 while rows remain:
// 2 gives 1, and 0 gives 0. With the list empty it is -1, no selection.
struct DeleteCase {
    const char* name;
    int count;
    int selected;
    int selectedAfter;
};

// Each case launches its own app instead of using the fixture, so no rows or selection carry over
// from one case to the next.
TEST(ListDelete, RemovesTheSelectedReminderAndSelectsTheRowAbove) {
    const DeleteCase cases[] = {
        {"first of three selects the new first", 3, 0, 0},
        {"middle of three selects the row above", 3, 1, 0},
        {"last of three selects the row above", 3, 2, 1},
        {"the only one leaves none selected", 1, 0, -1},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app;
        ASSERT_TRUE(app.loaded());
        app.addSeveral(c.count);
        std::vector<std::shared_ptr<Reminder>> expected = app.reminders();
        // Taken before the erase, which shifts the later entries. The copy also keeps the reminder
        // alive once both lists have dropped it.
        const auto removed = expected[static_cast<std::size_t>(c.selected)];
        expected.erase(expected.begin() + c.selected);
        app.clickRow(c.selected);

        app.press(app.ui.deleteButton);

        EXPECT_EQ(app.reminders(), expected);
        EXPECT_FALSE(removed->getValid());
        EXPECT_EQ(app.ui.remindersTable->selectedRow(), c.selectedAfter);
        for (platform::Control* control : app.ui.listActions()) {
            EXPECT_EQ(control->isEnabled(), c.selectedAfter >= 0);
        }
        EXPECT_EQ(app.env.beeper.count, 0);
    }
}

// Reads the row count from the Qt model behind the view and not from the controller's list, and
// does not advance the clock, so a table reloaded only on the tick would still report the old
// count.
TEST_F(ListTest, EveryListOperationReloadsTheTableAtOnce) {
    // The table's own model follows the list without waiting for the next tick.
    const auto rows = [&] { return ui.remindersTable->view()->model()->rowCount(); };
    app.add();
    EXPECT_EQ(rows(), 1);
    app.add();
    EXPECT_EQ(rows(), 2);
    app.clickRow(0);
    app.press(ui.deleteButton);
    EXPECT_EQ(rows(), 1);
}

}  // namespace
}  // namespace app_test
