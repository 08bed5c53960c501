// A reminder falling due: the beep, the due panel and what each answer does.
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "LaunchedApp.h"
#include "platform/Notifications.h"

namespace app_test {
namespace {

using DueTest = AppTest;

struct DueCase {
    const char* name;
    bool sound;
    bool panel;
    int answer;  // used only when the panel shows
    int beeps;
    bool listed;
};

TEST(DueCases, EachCombinationOfSoundPanelAndAnswer) {
    const DueCase cases[] = {
        {"beep and panel, OK", true, true, platform::kAlertDefaultReturn, 1, true},
        {"beep and panel, Expire", true, true, platform::kAlertAlternateReturn, 1, true},
        {"beep and panel, Delete", true, true, platform::kAlertOtherReturn, 1, false},
        {"panel only, OK", false, true, platform::kAlertDefaultReturn, 0, true},
        {"panel only, Delete", false, true, platform::kAlertOtherReturn, 0, false},
        {"beep only", true, false, platform::kAlertOtherReturn, 1, true},
        {"silent", false, false, platform::kAlertOtherReturn, 0, true},
    };
    // A new LaunchedApp for each row starts with its own beep count, panel list and reminder list,
    // so the expected numbers are totals and not differences from the row before.
    for (const DueCase& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app;
        ASSERT_TRUE(app.loaded());
        const auto reminder = app.add(
            {.message = "Stretch your legs", .seconds = 5, .sound = c.sound, .panel = c.panel});
        ASSERT_NE(reminder, nullptr);
        // The answer has to be queued before time moves, because the panel opens and is answered
        // inside advance(). The two rows without a panel queue Delete, so a reminder still listed
        // at the end shows that the unused answer did nothing.
        app.env.panels.answerNext(c.answer);

        // The two steps straddle the due time of 5 seconds: at 4.9 nothing may have happened yet,
        // and at 5.1 everything must have.
        app.env.advance(4.9);
        EXPECT_EQ(app.env.beeper.count, 0);
        EXPECT_TRUE(app.env.panels.shown().empty());
        app.env.advance(0.2);

        EXPECT_EQ(app.env.beeper.count, c.beeps);
        if (c.panel) {
            // An assertion rather than an expectation, since the next line indexes the first
            // panel.
            ASSERT_EQ(app.env.panels.shown().size(), 1u);
            const platform::AlertPanel& panel = app.env.panels.shown()[0];
            EXPECT_EQ(panel.title, "Chimora Reminder");
            EXPECT_EQ(panel.message, "Stretch your legs");
            EXPECT_EQ(panel.defaultButton, "OK");
            EXPECT_EQ(panel.alternateButton, "Expire");
            EXPECT_EQ(panel.otherButton, "Delete");
            // Escape or closing it answers OK: a repeating reminder keeps running.
            EXPECT_EQ(panel.dismissAnswer, platform::kAlertDefaultReturn);
        } else {
            EXPECT_TRUE(app.env.panels.shown().empty());
        }
        // A one-shot reminder is expired whatever the answer.
        EXPECT_FALSE(reminder->getValid());
        // Only Delete takes the row out of the list; OK and Expire leave the spent reminder in it.
        EXPECT_EQ(app.reminders().size(), c.listed ? 1u : 0u);

        // It never falls due again.
        app.env.advance(60);
        // Both counts still run from the start of the row, so finding them unchanged means that
        // the further sixty seconds added nothing.
        EXPECT_EQ(app.env.beeper.count, c.beeps);
        EXPECT_EQ(app.env.panels.shown().size(), c.panel ? 1u : 0u);
    }
}

// Records what is posted and withdrawn, as a desktop with the user away would show it.
class RecordingNotifier final : public platform::Notifier {
  public:
    // The handle is the number of posts so far, 1 for the first and 2 for the second, so no two
    // notifications share one.
    Handle notifyWhileAway(const std::string& title, const std::string& text) override {
        posted.push_back({title, text});
        return posted.size();
    }
    void withdraw(Handle handle) override {
        // Withdrawing kNone is left out of the record. Otherwise such a call would make a
        // notification that is still up look withdrawn, as the test judges that by whether this
        // list is empty.
        if (handle != kNone) {
            withdrawn.push_back(handle);
        }
    }
    std::vector<std::pair<std::string, std::string>> posted;
    std::vector<Handle> withdrawn;
};

struct SilentCase {
    const char* name;
    bool soundWorks;
    bool beep;
    bool panel;
    std::size_t posted;  // notifications of the reminder
    bool stays;          // the notification is still up after the reminder fell due
};

// A beep that cannot sound leaves a beep-only reminder no sign: the desktop's notification
// reaches the user instead, and stays up; with a panel, the panel's own notification is all.
TEST(DueCases, ABeepThatCannotSoundIsReplacedByANotification) {
    const SilentCase cases[] = {
        {"beep only, sound works", true, true, false, 0, false},
        {"beep only, no sound", false, true, false, 1, true},
        {"beep and panel, no sound", false, true, true, 1, false},
        {"neither, no sound", false, false, false, 0, false},
    };
    for (const SilentCase& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app;
        ASSERT_TRUE(app.loaded());
        RecordingNotifier notifier;
        app.env.environment.setNotifier(&notifier);
        app.env.beeper.sounds = c.soundWorks;
        ASSERT_NE(app.add({.message = "Tea", .seconds = 5, .sound = c.beep, .panel = c.panel}),
                  nullptr);
        app.env.advance(5.1);
        // The count goes up for a beep that makes no sound too: it is 1 whenever the reminder asks
        // for a beep, whatever soundWorks says.
        EXPECT_EQ(app.env.beeper.count, c.beep ? 1 : 0);
        ASSERT_EQ(notifier.posted.size(), c.posted);
        if (c.posted > 0) {
            EXPECT_EQ(notifier.posted[0].first, "Chimora Reminder");
            EXPECT_EQ(notifier.posted[0].second, "Tea");
            // An empty withdrawn list means the notification is still up. Beep only without sound
            // must leave it empty, while with a panel the notification must be gone once the panel
            // has been answered.
            EXPECT_EQ(notifier.withdrawn.empty(), c.stays);
        }
        // The notifier is declared after app and so is destroyed before it. Unhooking it here
        // keeps the environment from holding a pointer to a dead object while app shuts down.
        app.env.environment.setNotifier(nullptr);
    }
}

TEST_F(DueTest, ExpireFromThePanelReloadsTheEditor) {
    app.add({.message = "first", .seconds = 50});
    app.add({.message = "due", .seconds = 5});
    app.clickRow(1);
    // Text typed over the loaded message without being saved. Expire must reload the selected row,
    // which brings back "due" and shows 00 seconds, as an expired reminder has no time left.
    ui.reminderMessageField->setStringValue("typed meanwhile");
    app.env.panels.answerNext(platform::kAlertAlternateReturn);

    app.env.advance(5);

    EXPECT_EQ(ui.reminderMessageField->stringValue(), "due");
    EXPECT_EQ(ui.secondsField->stringValue(), "00");
    EXPECT_EQ(ui.remindersTable->selectedRow(), 1);
}

TEST_F(DueTest, ARepeatingReminderComesBackEachPeriodUntilExpired) {
    const auto reminder = app.add({.message = "drink water", .seconds = 10, .repeats = true});
    // No answer is queued for these three periods, and the reminder stays valid through each. The
    // totals grow by one a period, so they equal the loop counter.
    for (int period = 1; period <= 3; ++period) {
        SCOPED_TRACE(period);
        app.env.advance(10);
        EXPECT_EQ(app.env.panels.shown().size(), static_cast<std::size_t>(period));
        EXPECT_EQ(app.env.beeper.count, period);
        EXPECT_TRUE(reminder->getValid());
    }
    app.env.panels.answerNext(platform::kAlertAlternateReturn);
    app.env.advance(10);
    EXPECT_EQ(app.env.panels.shown().size(), 4u);
    EXPECT_FALSE(reminder->getValid());
    ASSERT_EQ(app.reminders().size(), 1u);  // still listed, as expired

    // Sixty seconds would hold six more periods, had the reminder kept running.
    app.env.advance(60);
    EXPECT_EQ(app.env.panels.shown().size(), 4u);
}

TEST_F(DueTest, ARepeatingReminderDeletedFromItsOwnPanelStopsForGood) {
    // Only a weak pointer is kept. Holding the pointer add() returns would keep the reminder
    // alive, and the check that it has been let go could not pass.
    const auto weak =
        std::weak_ptr<Reminder>(app.add({.message = "gone", .seconds = 3, .repeats = true}));
    app.env.panels.whileOpen([&](const platform::AlertPanel&) {
        // While its panel is open the list still holds it.
        EXPECT_EQ(app.reminders().size(), 1u);
    });
    app.env.panels.answerNext(platform::kAlertOtherReturn);

    app.env.advance(3);

    EXPECT_TRUE(app.reminders().empty());
    EXPECT_TRUE(weak.expired());  // let go once its callback had returned
    app.env.advance(30);
    EXPECT_EQ(app.env.panels.shown().size(), 1u);
}

struct DueDeleteCase {
    const char* name;
    int dueRow;
    int selected;
    int selectedAfter;
    const char* selectedMessageAfter;  // null: none selected
};

// The selection goes to the row above the selected one, wherever the deleted row was. With row 1
// selected and row 4 deleted it moves to row 0, a different reminder; with row 3 selected and row
// 0 deleted it moves to row 2, which is where "row 3" now stands.
TEST(DueDeleteCases, DeletingFromTheDuePanelMovesTheSelectionFromTheSelectedRow) {
    const DueDeleteCase cases[] = {
        {"due row below the selection", 4, 1, 0, "row 0"},
        {"due row above the selection: the same reminder stays selected", 0, 3, 2, "row 3"},
        {"due row is the selection", 2, 2, 1, "row 1"},
        {"nothing selected", 3, -1, -1, nullptr},
    };
    for (const DueDeleteCase& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchedApp app;
        ASSERT_TRUE(app.loaded());
        for (int row = 0; row < 5; ++row) {
            // Only the chosen row is due within the five seconds advanced below; the other four
            // have 500 seconds to run.
            app.add(
                {.message = "row " + std::to_string(row), .seconds = row == c.dueRow ? 5 : 500});
        }
        // Copied before the deletion, so that the loop below can look for this very reminder and
        // not just for its text.
        const auto due = app.reminders()[static_cast<std::size_t>(c.dueRow)];
        app.ui.remindersTable->selectRow(c.selected, false);
        app.env.panels.answerNext(platform::kAlertOtherReturn);

        app.env.advance(5);

        EXPECT_EQ(app.reminders().size(), 4u);
        for (const auto& reminder : app.reminders()) {
            EXPECT_NE(reminder, due);
        }
        EXPECT_EQ(app.ui.remindersTable->selectedRow(), c.selectedAfter);
        // With nothing selected the expected row is -1, which must not be used as an index.
        if (c.selectedMessageAfter != nullptr) {
            EXPECT_EQ(app.reminders()[static_cast<std::size_t>(c.selectedAfter)]->stringValue(),
                      c.selectedMessageAfter);
        }
    }
}

TEST_F(DueTest, TheMessageReachesThePanelAndTheTableCharacterForCharacter) {
    // Markup, an entity, format specifiers and a line break: the text would come out changed if
    // anything on the way read it as rich text or as a format string.
    const std::string message = "<b>50%</b> %d &amp; %s\n<img src=x>";
    app.add({.message = message, .seconds = 2});
    const platform::TableColumn* column = ui.remindersTable->tableColumnWithIdentifier("reminder");
    EXPECT_EQ(std::get<std::string>(
                  controller().objectValueForTableColumn(*ui.remindersTable, *column, 0)),
              message);

    app.env.advance(2);
    ASSERT_EQ(app.env.panels.shown().size(), 1u);
    EXPECT_EQ(app.env.panels.shown()[0].message, message);
}

// A NUL pasted into the message shows in the field as a blank: the whole message, as the field
// shows it, reaches the list and the panel, and no NUL is left to cut it on its way to a
// notification or a screen reader.
TEST_F(DueTest, APastedNulIsKeptAsTheBlankTheFieldShows) {
    app.compose({.seconds = 2});
    QLineEdit* const field = lineEdit(ui.reminderMessageField);
    field->setFocus();
    field->clear();
    // The length is given because fromUtf8 would otherwise stop at the NUL and yield just "Call".
    // It is 4 letters, the NUL and the 9 characters of "Anna at 5", 14 in all.
    QApplication::clipboard()->setText(QString::fromUtf8("Call\0Anna at 5", 14));
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QApplication::sendEvent(field, &paste);
    // If the paste had dropped the NUL, the checks that follow would prove nothing about it.
    ASSERT_EQ(field->text().size(), 14) << "the field holds the NUL";
    app.press(ui.addButton);
    ASSERT_EQ(app.reminders().size(), 1u);

    const std::string shown = "Call Anna at 5";
    const platform::TableColumn* column = ui.remindersTable->tableColumnWithIdentifier("reminder");
    EXPECT_EQ(std::get<std::string>(
                  controller().objectValueForTableColumn(*ui.remindersTable, *column, 0)),
              shown);
    app.env.advance(2);
    ASSERT_EQ(app.env.panels.shown().size(), 1u);
    EXPECT_EQ(app.env.panels.shown()[0].message, shown);
}

TEST_F(DueTest, WhileADuePanelIsOpenNoOtherReminderFallsDue) {
    app.add({.message = "first", .seconds = 5});
    app.add({.message = "second", .seconds = 6});
    std::vector<std::string> seen;
    // Runs for both panels. The first opens at 5 seconds and the jump takes the clock to 15, past
    // the second reminder's due time of 6; that one must still come up, and just once.
    app.env.panels.whileOpen([&](const platform::AlertPanel& panel) {
        seen.push_back(panel.message);
        // The user takes ten seconds to answer.
        app.env.jump(10);
    });

    app.env.advance(5);
    app.env.advance(20);

    EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

}  // namespace
}  // namespace app_test
