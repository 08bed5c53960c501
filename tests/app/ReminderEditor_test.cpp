// The editor's rules: time fields in step with their sliders and within range, a time of day
// never repeating, and the selected reminder loaded into the editor.
#include <string>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <gtest/gtest.h>

#include "LaunchedApp.h"
#include "Reminder.h"

namespace app_test {
namespace {

using EditorTest = AppTest;

struct FieldCase {
    const char* name;
    int pair;  // 0 hours, 1 minutes, 2 seconds
    const char* typed;
    const char* shown;
    int slider;  // the slider afterwards; it starts at 5
};

TEST_F(EditorTest, EndingAnEditKeepsTheFieldInRangeAndInStepWithItsSlider) {
    const FieldCase cases[] = {
        {"hours 23 accepted", 0, "23", "23", 23},
        {"hours 24 refused", 0, "24", "05", 5},
        {"hours 0 accepted", 0, "0", "00", 0},
        {"hours negative refused", 0, "-1", "05", 5},
        {"minutes 7 accepted", 1, "7", "07", 7},
        {"minutes 59 accepted", 1, "59", "59", 59},
        {"minutes 60 refused", 1, "60", "05", 5},
        {"minutes negative refused", 1, "-30", "05", 5},
        {"seconds 60 accepted", 2, "60", "60", 60},
        {"seconds 61 refused", 2, "61", "05", 5},
        {"seconds negative refused", 2, "-5", "05", 5},
        {"no number refused", 2, "abc", "05", 5},
        {"digits then letters refused", 1, "12abc", "05", 5},
    };
    platform::TextField* fields[] = {ui.hoursField, ui.minutesField, ui.secondsField};
    platform::Slider* sliders[] = {ui.hoursSlider, ui.minutesSlider, ui.secondsSlider};

    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (platform::Slider* slider : sliders) {
            slider->setIntValue(5);
        }
        for (platform::TextField* field : fields) {
            field->setStringValue("05");
        }
        app.forgetBeepsAndPanels();

        app.endEditing(fields[c.pair], c.typed);

        EXPECT_EQ(fields[c.pair]->stringValue(), c.shown);
        EXPECT_EQ(sliders[c.pair]->intValue(), c.slider);
        // The whole text is selected, so that the next typing replaces it.
        EXPECT_EQ(lineEdit(fields[c.pair])->selectedText().toStdString(), c.shown);
        // Every end of an edit sounds once, accepted or refused; no panel.
        EXPECT_EQ(app.env.beeper.count, 1);
        EXPECT_TRUE(app.env.panels.shown().empty());
        // The other pairs are untouched.
        for (int other = 0; other < 3; ++other) {
            if (other != c.pair) {
                EXPECT_EQ(fields[other]->stringValue(), "05");
                EXPECT_EQ(sliders[other]->intValue(), 5);
            }
        }
    }
}

// Makes `window` the active window, as the user's click on it does, and waits until the
// platform says it is (with a generous bound: a loaded machine may be slow to answer).
bool activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QElapsedTimer waited;
    waited.start();
    while (!window->isActiveWindow() && waited.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return window->isActiveWindow();
}

// Types into the focused field as the keyboard does.
void type(QLineEdit* edit, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

// The same rules through the real fields: the focus leaving an edited field, and Return.
TEST_F(EditorTest, LeavingAnEditedFieldOrPressingReturnEndsItsEdit) {
    ASSERT_TRUE(activate(ui.mainWindow->widget()));
    QLineEdit* hours = lineEdit(ui.hoursField);
    hours->setFocus();
    hours->selectAll();
    type(hours, "24");
    lineEdit(ui.secondsField)->setFocus();
    EXPECT_EQ(ui.hoursField->stringValue(), "00");
    EXPECT_EQ(ui.hoursSlider->intValue(), 0);
    EXPECT_EQ(app.env.beeper.count, 1);
    // The user moved on: the field's text is selected for later, but the focus stays where
    // the user put it.
    EXPECT_EQ(hours->selectedText(), "00");
    EXPECT_TRUE(lineEdit(ui.secondsField)->hasFocus());

    QLineEdit* minutes = lineEdit(ui.minutesField);
    minutes->setFocus();
    ASSERT_TRUE(minutes->hasFocus());
    app.forgetBeepsAndPanels();
    minutes->selectAll();
    type(minutes, "7");
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(minutes, &press);
    EXPECT_EQ(ui.minutesField->stringValue(), "07");
    EXPECT_EQ(ui.minutesSlider->intValue(), 7);
    EXPECT_EQ(minutes->selectedText(), "07");
    EXPECT_TRUE(minutes->hasFocus());
    // The field's own action applies the same rule again, silently: one beep for the edit.
    EXPECT_EQ(app.env.beeper.count, 1);
}

// Add and Replace by their shortcuts leave the focus in the field: the edit still ends first,
// with the same check, revert and beep, so the command reads only what the editor accepts.
TEST_F(EditorTest, AddAndReplaceEndAnEditInProgressFirst) {
    const struct {
        const char* name;
        int field;
        const char* typed;
    } fieldCases[] = {
        {"hours 30", 0, "30"},
        {"minutes 75", 1, "75"},
        {"seconds -1", 2, "-1"},
    };
    platform::TextField* const fields[] = {ui.hoursField, ui.minutesField, ui.secondsField};
    platform::Slider* const sliders[] = {ui.hoursSlider, ui.minutesSlider, ui.secondsSlider};
    ASSERT_TRUE(activate(ui.mainWindow->widget()));
    for (const bool replace : {false, true}) {
        for (const auto& c : fieldCases) {
            SCOPED_TRACE(std::string(replace ? "Replace, " : "Add, ") + c.name);
            if (replace) {
                app.add({.message = "old"});
                app.clickRow(static_cast<int>(app.reminders().size()) - 1);
            }
            // A delay of 1:02:03 in the fields and sliders; then the bad value is typed.
            app.compose({.message = "typed", .hours = 1, .minutes = 2, .seconds = 3});
            for (int i = 0; i < 3; ++i) {
                sliders[i]->setIntValue(i + 1);
            }
            const std::size_t rows = app.reminders().size();
            app.forgetBeepsAndPanels();
            QLineEdit* edit = lineEdit(fields[c.field]);
            edit->setFocus();
            edit->selectAll();
            type(edit, c.typed);

            app.choose(replace ? ui.replaceMenuItem : ui.addMenuItem);

            EXPECT_EQ(fields[c.field]->stringValue(), "0" + std::to_string(c.field + 1));
            EXPECT_EQ(app.env.beeper.count, 1);
            EXPECT_TRUE(app.env.panels.shown().empty());
            ASSERT_EQ(app.reminders().size(), replace ? rows : rows + 1);
            const Reminder& made = *app.reminders()[replace ? rows - 1 : rows];
            EXPECT_EQ(made.stringValue(), "typed");
            int hr = -1;
            int min = -1;
            int sec = -1;
            made.remainingTime(hr, min, sec);
            EXPECT_EQ(hr * 3600 + min * 60 + sec, 3723);
        }
    }

    // Delay, repeats, no panel, 00:00 and -1 typed in Seconds: refused as a zero delay, rather
    // than a reminder that fires ten times a second for ever.
    app.compose({.seconds = 0, .repeats = true, .panel = false});
    for (platform::Slider* slider : sliders) {
        slider->setIntValue(0);
    }
    const std::size_t rows = app.reminders().size();
    app.forgetBeepsAndPanels();
    QLineEdit* seconds = lineEdit(ui.secondsField);
    seconds->setFocus();
    seconds->selectAll();
    type(seconds, "-1");
    app.choose(ui.addMenuItem);
    EXPECT_EQ(ui.secondsField->stringValue(), "00");
    EXPECT_EQ(app.reminders().size(), rows);
    ASSERT_EQ(app.env.panels.shown().size(), 1u);
    EXPECT_EQ(app.env.panels.shown()[0].message, "Relative Delay time must be greater than zero!");
}

// What the user types or pastes into a time field and then adds with Ctrl+N: digits of any
// script are their values, spaces around a number are allowed, and anything else is refused
// as an out-of-range number is (the beep, the field back to its slider's value) before Add
// reads the field.
TEST_F(EditorTest, TypedOrPastedNumbersOfAnyScriptAreReadAndAnythingElseIsRefused) {
    enum class Input { typed, pasted, setWhole };
    const struct {
        const char* name;
        Input input;
        const char* text;
        const char* shown;  // the minutes field afterwards; it starts at 05, as its slider
        int minutes;        // the delay added, and the slider afterwards
    } cases[] = {
        {"ASCII", Input::typed, "30", "30", 30},
        {"Arabic-Indic", Input::typed, "\xD9\xA3", "03", 3},                       // ٣
        {"Arabic-Indic, two digits", Input::typed, "\xD9\xA1\xD9\xA2", "12", 12},  // ١٢
        {"full-width", Input::typed, "\xEF\xBC\x93", "03", 3},                     // ３
        {"full-width, two digits", Input::pasted, "\xEF\xBC\x94\xEF\xBC\x95", "45", 45},
        {"spaces before", Input::typed, "   12", "12", 12},
        {"spaces around", Input::pasted, "  7  ", "07", 7},
        {"ideographic space before", Input::typed, "\xE3\x80\x80\xEF\xBC\x99", "09", 9},
        {"leading zeros", Input::typed, "000012", "12", 12},
        {"exponent", Input::typed, "1e1", "05", 5},
        {"hexadecimal", Input::typed, "0x10", "05", 5},
        {"two numbers", Input::typed, "2 3", "05", 5},
        {"junk", Input::pasted, "ten", "05", 5},
        {"digits then junk", Input::typed, "12abc", "05", 5},
        {"overlong", Input::pasted, "99999999999", "05", 5},
        {"out of range", Input::typed, "60", "05", 5},
        // An assistive tool sets the text whole, with no keystroke and so no edit to end: Add
        // reads a number as it stands, and refuses what is none.
        {"set whole: Arabic-Indic", Input::setWhole, "\xD9\xA4", "\xD9\xA4", 4},
        {"set whole: exponent", Input::setWhole, "1e1", "05", 5},
    };
    ASSERT_TRUE(activate(ui.mainWindow->widget()));
    QLineEdit* const minutes = lineEdit(ui.minutesField);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.compose({.message = c.name, .hours = 0, .minutes = 5, .seconds = 0});
        ui.hoursSlider->setIntValue(0);
        ui.minutesSlider->setIntValue(5);
        ui.secondsSlider->setIntValue(0);
        const std::size_t rows = app.reminders().size();
        app.forgetBeepsAndPanels();
        minutes->setFocus();
        minutes->selectAll();
        const QString text = QString::fromUtf8(c.text);
        switch (c.input) {
            case Input::typed:
                type(minutes, text);
                break;
            case Input::pasted: {
                QApplication::clipboard()->setText(text);
                QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
                QApplication::sendEvent(minutes, &paste);
                break;
            }
            case Input::setWhole:
                minutes->setText(text);
                break;
        }
        ASSERT_EQ(minutes->text(), text) << "the field holds all that was put in";

        app.choose(ui.addMenuItem);

        EXPECT_EQ(ui.minutesField->stringValue(), c.shown);
        if (c.input != Input::setWhole) {
            EXPECT_EQ(ui.minutesSlider->intValue(), c.minutes);
        }
        // A typed edit beeps as it ends, accepted or refused; text set whole beeps only when
        // refused.
        EXPECT_EQ(app.env.beeper.count, c.input == Input::setWhole && c.minutes != 5 ? 0 : 1);
        EXPECT_TRUE(app.env.panels.shown().empty());
        ASSERT_EQ(app.reminders().size(), rows + 1);
        int hr = -1;
        int min = -1;
        int sec = -1;
        app.reminders().back()->remainingTime(hr, min, sec);
        EXPECT_EQ(hr * 3600 + min * 60 + sec, c.minutes * 60);
    }
}

TEST_F(EditorTest, MovingASliderWritesItsFieldWithoutBeepOrSelection) {
    lineEdit(ui.secondsField)->deselect();
    app.moveSlider(ui.secondsSlider, 5);
    EXPECT_EQ(ui.secondsField->stringValue(), "05");
    app.moveSlider(ui.hoursSlider, 17);
    EXPECT_EQ(ui.hoursField->stringValue(), "17");
    app.moveSlider(ui.minutesSlider, 0);
    EXPECT_EQ(ui.minutesField->stringValue(), "00");

    EXPECT_EQ(app.env.beeper.count, 0);
    EXPECT_TRUE(lineEdit(ui.secondsField)->selectedText().isEmpty());
}

TEST_F(EditorTest, TakeIntValueFromAnyOtherSenderChangesNothing) {
    ui.hoursField->setStringValue("99");
    ui.hoursSlider->setIntValue(3);
    for (platform::Control* sender : std::initializer_list<platform::Control*>{
             ui.addButton, ui.reminderMessageField, ui.timeField, ui.absoluteRelativeMatrix,
             nullptr}) {
        controller().takeIntValueFrom(sender);
    }
    EXPECT_EQ(ui.hoursField->stringValue(), "99");
    EXPECT_EQ(ui.hoursSlider->intValue(), 3);
    EXPECT_EQ(app.env.beeper.count, 0);
}

TEST_F(EditorTest, ATimeOfDayNeverRepeats) {
    // Picking a delay offers repeating, and nothing else changes.
    app.pick(ui.absoluteRelativeMatrix, 1);
    EXPECT_TRUE(cellEnabled(ui.repeatOnOffMatrix, 1));
    EXPECT_EQ(selectedTag(ui.repeatOnOffMatrix), 0);
    EXPECT_EQ(app.env.beeper.count, 0);

    // Repeating a delay: the time-of-day cell is withdrawn.
    app.pick(ui.repeatOnOffMatrix, 1);
    EXPECT_EQ(selectedTag(ui.repeatOnOffMatrix), 1);
    EXPECT_FALSE(cellEnabled(ui.absoluteRelativeMatrix, 0));
    EXPECT_EQ(app.env.beeper.count, 0);

    // A disabled cell cannot be picked.
    app.pick(ui.absoluteRelativeMatrix, 0);
    EXPECT_EQ(selectedTag(ui.absoluteRelativeMatrix), 1);

    // Once again: the time of day comes back.
    app.pick(ui.repeatOnOffMatrix, 0);
    EXPECT_TRUE(cellEnabled(ui.absoluteRelativeMatrix, 0));

    // A time of day while once is selected: no beep, repeating withdrawn.
    app.pick(ui.absoluteRelativeMatrix, 0);
    EXPECT_EQ(selectedTag(ui.absoluteRelativeMatrix), 0);
    EXPECT_FALSE(cellEnabled(ui.repeatOnOffMatrix, 1));
    EXPECT_EQ(app.env.beeper.count, 0);
}

TEST_F(EditorTest, AConflictingChoiceIsCorrectedWithOneBeep) {
    // A time of day picked while repeats is selected: once is selected instead.
    app.pick(ui.absoluteRelativeMatrix, 1);
    app.pick(ui.repeatOnOffMatrix, 1);
    ui.absoluteRelativeMatrix->cellWithTag(0)->setEnabled(
        true);  // as a loaded reminder can leave it
    app.pick(ui.absoluteRelativeMatrix, 0);
    EXPECT_EQ(app.env.beeper.count, 1);
    EXPECT_EQ(selectedTag(ui.absoluteRelativeMatrix), 0);
    EXPECT_EQ(selectedTag(ui.repeatOnOffMatrix), 0);
    EXPECT_FALSE(cellEnabled(ui.repeatOnOffMatrix, 1));

    // Repeats chosen while a time of day is selected: a delay is selected instead.
    app.forgetBeepsAndPanels();
    ui.repeatOnOffMatrix->selectCell(ui.repeatOnOffMatrix->cellWithTag(1));
    controller().setOnceOrRepeats(ui.repeatOnOffMatrix);
    EXPECT_EQ(app.env.beeper.count, 1);
    EXPECT_EQ(selectedTag(ui.absoluteRelativeMatrix), 1);
    EXPECT_FALSE(cellEnabled(ui.absoluteRelativeMatrix, 0));
    EXPECT_TRUE(app.env.panels.shown().empty());
}

TEST_F(EditorTest, UpdateControlsWithAnEmptyListDisablesTheCommandsAndKeepsTheEditor) {
    for (platform::Control* control : ui.listActions()) {
        control->setEnabled(true);
    }
    app.compose({.message = "draft", .hours = 1, .minutes = 2, .seconds = 3, .sound = false});
    ui.hoursSlider->setIntValue(9);

    controller().updateControls();

    for (platform::Control* control : ui.listActions()) {
        EXPECT_FALSE(control->isEnabled());
    }
    EXPECT_TRUE(ui.addButton->isEnabled());
    EXPECT_EQ(ui.reminderMessageField->stringValue(), "draft");
    EXPECT_EQ(ui.hoursField->stringValue(), "1");
    EXPECT_EQ(ui.hoursSlider->intValue(), 9);
    EXPECT_EQ(selectedTag(ui.soundOnOffMatrix), 0);
    EXPECT_EQ(selectedTag(ui.absoluteRelativeMatrix), 1);
}

TEST_F(EditorTest, UpdateControlsWithNoRowSelectedChangesNothing) {
    app.add();
    ui.remindersTable->selectRow(-1, false);
    app.compose({.message = "draft", .relative = false, .sound = false, .panel = false});

    controller().updateControls();

    for (platform::Control* control : ui.listActions()) {
        EXPECT_FALSE(control->isEnabled());
    }
    EXPECT_EQ(ui.reminderMessageField->stringValue(), "draft");
    EXPECT_EQ(selectedTag(ui.panelOnOffMatrix), 0);
}

struct LoadCase {
    const char* name;
    Editor editor;
    bool cancel;  // cancel it before loading
    const char* hours;
    const char* minutes;
    const char* seconds;
};

TEST_F(EditorTest, AClickOnARowLoadsThatReminderIntoTheEditor) {
    const LoadCase cases[] = {
        {"relative, time left",
         {.message = "a", .hours = 1, .minutes = 2, .seconds = 3},
         false,
         "01",
         "02",
         "03"},
        {"relative repeating, silent",
         {.message = "b",
          .minutes = 10,
          .seconds = 0,
          .repeats = true,
          .sound = false,
          .panel = false},
         false,
         "00",
         "10",
         "00"},
        {"time of day",
         {.message = "c", .hours = 7, .minutes = 30, .seconds = 0, .relative = false},
         false,
         "07",
         "30",
         "00"},
        {"cancelled shows zeros",
         {.message = "d",
          .hours = 7,
          .minutes = 30,
          .seconds = 0,
          .relative = false,
          .panel = false},
         true,
         "00",
         "00",
         "00"},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reminder = app.add(c.editor);
        ASSERT_NE(reminder, nullptr);
        if (c.cancel) {
            reminder->cancelReminder();
        }
        const int row = static_cast<int>(app.reminders().size()) - 1;
        // Scramble the editor, then click the row.
        app.compose({.message = "other",
                     .hours = 9,
                     .minutes = 9,
                     .seconds = 9,
                     .relative = !c.editor.relative,
                     .sound = !c.editor.sound,
                     .panel = !c.editor.panel});
        app.clickRow(row);

        for (platform::Control* control : ui.listActions()) {
            EXPECT_TRUE(control->isEnabled());
        }
        EXPECT_EQ(ui.reminderMessageField->stringValue(), c.editor.message);
        EXPECT_EQ(selectedTag(ui.absoluteRelativeMatrix), c.editor.relative ? 1 : 0);
        EXPECT_EQ(selectedTag(ui.repeatOnOffMatrix), c.editor.repeats ? 1 : 0);
        EXPECT_EQ(selectedTag(ui.soundOnOffMatrix), c.editor.sound ? 1 : 0);
        EXPECT_EQ(selectedTag(ui.panelOnOffMatrix), c.editor.panel ? 1 : 0);
        EXPECT_EQ(cellEnabled(ui.repeatOnOffMatrix, 1), c.editor.relative);
        if (!c.editor.repeats) {
            EXPECT_TRUE(cellEnabled(ui.absoluteRelativeMatrix, 0));
        }
        EXPECT_EQ(ui.hoursField->stringValue(), c.hours);
        EXPECT_EQ(ui.minutesField->stringValue(), c.minutes);
        EXPECT_EQ(ui.secondsField->stringValue(), c.seconds);
        EXPECT_EQ(ui.hoursSlider->intValue(), std::stoi(c.hours));
        EXPECT_EQ(ui.minutesSlider->intValue(), std::stoi(c.minutes));
        EXPECT_EQ(ui.secondsSlider->intValue(), std::stoi(c.seconds));
    }
    EXPECT_EQ(app.env.beeper.count, 0);
}

}  // namespace
}  // namespace app_test
