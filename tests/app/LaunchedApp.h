#pragma once

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QAction>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "CompiledMainWindow.h"
#include "InfoController.h"
#include "MainInterface.h"
#include "MainWindowOutlets.h"
#include "Reminder.h"
#include "ReminderController.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Controls.h"
#include "platform/Nib.h"
#include "support/TestDoubles.h"
#include "support/TimeZoneGuard.h"

// The application as a test sees it: the shipped main interface file loaded with the two real
// controllers, on real (offscreen) widgets, launched on a manual clock with scripted panels and
// a counted beep. The test reaches the controls through the controller's own outlets.

namespace app_test {

// Tue 14 Nov 2023 22:13:20 UTC.
inline constexpr double kDefaultStart = 1'700'000'000.0;

using ScopedTimeZone = testing_support::TimeZoneGuard;

// What the editor holds before Add: set from code, as a user would leave it.
struct Editor {
    std::string message = "Tea is ready";
    int hours = 0;
    int minutes = 0;
    int seconds = 5;
    bool relative = true;
    bool repeats = false;
    bool sound = true;
    bool panel = true;

    // The four matrices' settings, as a reminder takes them.
    ReminderSettings settings() const {
        return {.repeats = repeats, .relative = relative, .sound = sound, .alertPanel = panel};
    }
};

inline int selectedTag(const platform::Matrix* matrix) {
    const platform::Cell* cell = matrix->selectedCell();
    return cell ? cell->tag() : -1;
}

inline bool cellEnabled(const platform::Matrix* matrix, int tag) {
    return matrix->cellWithTag(tag)->isEnabled();
}

inline QLineEdit* lineEdit(const platform::TextField* field) {
    return qobject_cast<QLineEdit*>(field->object());
}

class LaunchedApp {
  public:
    explicit LaunchedApp(double wallStart = kDefaultStart, bool launch = true) : env(wallStart) {
        const auto path = platform::Bundle::pathForResource("MainWindow.ui");
        if (!path) {
            ADD_FAILURE() << "MainWindow.ui is not among the resources at "
                          << platform::Bundle::resourcePath();
            return;
        }
        // As the program does: the window built from the code compiled from the file.
        platform::Nib::registerCompiled(compiledMainWindow());
        auto loaded = platform::Nib::load(*path, {}, mainInterfaceClasses());
        if (!loaded) {
            ADD_FAILURE() << "MainWindow.ui did not load: " << loaded.error();
            return;
        }
        nib = std::move(*loaded);
        controller = dynamic_cast<ReminderController*>(nib->object("ReminderController"));
        info = dynamic_cast<InfoController*>(nib->object("InfoController"));
        if (controller == nullptr || info == nullptr) {
            ADD_FAILURE() << "the interface file created no controllers";
            return;
        }
        ui = controller->outlets();
        application = std::make_unique<platform::Application>(controller);
        if (launch) {
            controller->applicationDidFinishLaunching();
        }
    }

    bool loaded() const { return controller != nullptr && info != nullptr; }

    const std::vector<std::shared_ptr<Reminder>>& reminders() const {
        return controller->reminders();
    }

    // A user's gestures.
    void pick(platform::Matrix* matrix, int tag) {
        qobject_cast<QAbstractButton*>(matrix->cellWithTag(tag)->object())->click();
    }
    void press(platform::Button* button) {
        qobject_cast<QAbstractButton*>(button->object())->click();
    }
    void choose(platform::MenuItem* item) { qobject_cast<QAction*>(item->object())->trigger(); }
    void clickRow(int row) {
        ui.remindersTable->selectRow(row, false);
        ui.remindersTable->sendAction();
    }
    // Types `text` into a time field and ends the edit, as Return or leaving the field does.
    void endEditing(platform::TextField* field, const std::string& text) {
        field->setStringValue(text);
        platform::Notification notification;
        notification.userInfo["NSFieldEditor"] = field;
        controller->textDidEndEditing(notification);
    }
    void moveSlider(platform::Slider* slider, int value) {
        slider->setIntValue(value);
        slider->sendAction();
    }

    // Puts the editor into `editor`'s state from code (no rules applied, no action sent).
    void compose(const Editor& editor) {
        ui.reminderMessageField->setStringValue(editor.message);
        ui.hoursField->setStringValue(std::to_string(editor.hours));
        ui.minutesField->setStringValue(std::to_string(editor.minutes));
        ui.secondsField->setStringValue(std::to_string(editor.seconds));
        select(ui.absoluteRelativeMatrix, editor.relative);
        select(ui.repeatOnOffMatrix, editor.repeats);
        select(ui.soundOnOffMatrix, editor.sound);
        select(ui.panelOnOffMatrix, editor.panel);
    }
    // Composes and presses Add; the new reminder, or null when refused.
    std::shared_ptr<Reminder> add(const Editor& editor = {}) {
        const std::size_t before = reminders().size();
        compose(editor);
        press(ui.addButton);
        return reminders().size() > before ? reminders().back() : nullptr;
    }
    void addSeveral(int count, Editor editor = {}) {
        for (int i = 0; i < count; ++i) {
            editor.message = "reminder " + std::to_string(i);
            editor.seconds = 100 + i;
            add(editor);
        }
    }

    void forgetBeepsAndPanels() {
        env.beeper.count = 0;
        env.panels.clear();
    }

    ScopedTimeZone timeZone{"UTC"};
    testing_support::ManualEnvironment env;
    // The controller's outlets, as the load filled them.
    MainWindowOutlets ui;
    std::unique_ptr<platform::Nib> nib;
    std::unique_ptr<platform::Application> application;
    ReminderController* controller = nullptr;
    InfoController* info = nullptr;

  private:
    static void select(platform::Matrix* matrix, bool flag) {
        matrix->selectCell(matrix->cellWithTag(flag ? 1 : 0));
    }
};

// A launched application per test.
class AppTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(app.loaded()); }

    LaunchedApp app;
    MainWindowOutlets& ui = app.ui;
    ReminderController& controller() { return *app.controller; }
};

}  // namespace app_test
