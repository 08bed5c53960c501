#pragma once

// What every benchmark program shares: panels and a beep that return at once, the application
// launched from the shipped main interface file on a manual clock, and the programs' main().
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "CompiledMainWindow.h"
#include "MainInterface.h"
#include "MainWindowOutlets.h"
#include "ReminderController.h"
#include "platform/Application.h"
#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Environment.h"
#include "platform/Nib.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"

namespace bench {

// Answers every panel with its default button, at once.
class SilentPanels final : public platform::PanelPresenter {
  public:
    int runAlertPanel(const platform::AlertPanel&) override {
        return platform::kAlertDefaultReturn;
    }
};

class SilentBeeper final : public platform::Beeper {
  public:
    bool beep() override { return true; }
};

// The application launched from MainWindow.ui on a clock that moves only when told to, with
// its window shown. Members are destroyed in reverse: the interface file and its controller
// (and so every reminder) before the environment whose run loop holds their timers.
class LaunchedApp {
  public:
    LaunchedApp() {
        const std::optional<std::string> path = platform::Bundle::pathForResource("MainWindow.ui");
        if (!path) {
            error = "MainWindow.ui is not among the resources";
            return;
        }
        platform::Nib::registerCompiled(compiledMainWindow());
        auto loaded = platform::Nib::load(*path, {}, mainInterfaceClasses());
        if (!loaded) {
            error = loaded.error();
            return;
        }
        nib_ = std::move(*loaded);
        controller = dynamic_cast<ReminderController*>(nib_->object("ReminderController"));
        if (controller == nullptr) {
            error = "MainWindow.ui created no ReminderController";
            return;
        }
        editor = controller->outlets();
        application_ = std::make_unique<platform::Application>(controller);
        controller->applicationDidFinishLaunching();
        QCoreApplication::processEvents();
    }

    bool launched() const { return controller != nullptr; }

    // Relative, one hour, once, with beep and panel: the reminder the benchmarks add.
    void composeOneHour(const std::string& message) {
        editor.reminderMessageField->setStringValue(message);
        editor.hoursField->setStringValue("1");
        editor.minutesField->setStringValue("0");
        editor.secondsField->setStringValue("0");
        select(editor.absoluteRelativeMatrix, true);
        select(editor.repeatOnOffMatrix, false);
        select(editor.soundOnOffMatrix, true);
        select(editor.panelOnOffMatrix, true);
    }

    void add(int count) {
        for (int i = 0; i < count; ++i) {
            controller->addReminder(editor.addButton);
        }
    }

    // Runs what the event loop would after a reload: the layout and the paint of whatever the
    // reload marked as changed.
    void settle() { QCoreApplication::processEvents(); }
    // Paints the whole window now, changed or not.
    void repaintAll() {
        settle();
        editor.mainWindow->widget()->repaint();
    }

    platform::ManualClock clock;
    SilentPanels panels;
    SilentBeeper beeper;
    platform::Environment environment{clock, nullptr, panels, beeper};
    MainWindowOutlets editor;  // the controller's, to set the editor as a user would
    ReminderController* controller = nullptr;
    std::string error;  // why the launch failed

  private:
    static void select(platform::Matrix* matrix, bool flag) {
        matrix->selectCell(matrix->cellWithTag(flag ? 1 : 0));
    }

    std::unique_ptr<platform::Nib> nib_;
    std::unique_ptr<platform::Application> application_;
};

// The body of every benchmark program's main(): widgets on the offscreen platform unless the
// caller chose one, then the benchmarks the command line selects.
inline int runBenchmarks(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
