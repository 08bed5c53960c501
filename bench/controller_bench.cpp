// Costs of the main window's controller on the shipped interface file, with its window shown
// (offscreen): one refresh tick with 10, 10,000 and 100,000 reminders in the list, and adding
// 100,000 reminders through the editor with the memory each one takes.
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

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

namespace {

class SilentPanels final : public platform::PanelPresenter {
  public:
    int runAlertPanel(const platform::AlertPanel&) override {
        return platform::kAlertDefaultReturn;
    }
};

class SilentBeeper final : public platform::Beeper {
  public:
    void beep() override {}
};

void select(platform::Matrix* matrix, bool flag) {
    matrix->selectCell(matrix->cellWithTag(flag ? 1 : 0));
}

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
    std::unique_ptr<platform::Nib> nib_;
    std::unique_ptr<platform::Application> application_;
};

// One tick of the once-a-second refresh, as the refresh timer runs it: the clock fields and
// the table reloaded, then what changed painted, as the event loop paints it; with a second
// argument of 1 the whole window is repainted instead. The clock moves one second per tick, so
// every countdown shown changes.
void BM_RefreshTick(benchmark::State& state) {
    LaunchedApp app;
    if (!app.launched()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    const bool wholeWindow = state.range(1) != 0;
    app.composeOneHour("Tea is ready");
    app.add(static_cast<int>(state.range(0)));
    app.repaintAll();
    if (app.controller->reminders().size() != static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the controller refused a reminder");
        return;
    }
    for (auto _ : state) {
        app.clock.advance(1.0);
        app.controller->reloadData();
        if (wholeWindow) {
            app.repaintAll();
        } else {
            app.settle();
        }
    }
}
BENCHMARK(BM_RefreshTick)
    ->ArgsProduct({{10, 10'000, 100'000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The same tick with ten reminders listed, the first with a 32,000-character message: a
// message that does not change is not laid out again, so this costs what ten short ones do.
void BM_RefreshTickLongMessage(benchmark::State& state) {
    LaunchedApp app;
    if (!app.launched()) {
        state.SkipWithError(app.error.c_str());
        return;
    }
    app.composeOneHour(std::string(32'000, 'm'));
    app.add(1);
    app.composeOneHour("Tea is ready");
    app.add(9);
    app.repaintAll();
    for (auto _ : state) {
        app.clock.advance(1.0);
        app.controller->reloadData();
        app.settle();
    }
}
BENCHMARK(BM_RefreshTickLongMessage)->Unit(benchmark::kMicrosecond);

// Allocated heap bytes: the main arena's blocks in use plus the blocks it mapped on its own.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Reminders added one by one through the controller (each reloads the table), then the window
// painted once: 10,000 and 100,000 of them, to show how the cost of one add grows with the
// list. The message is empty, so the heap grows by what a reminder itself costs: the model
// object, its timer, its place in the run loop's heap and in the list.
void BM_Add(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double bytesPerReminder = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = std::make_unique<LaunchedApp>();
        if (!app->launched()) {
            state.SkipWithError(app->error.c_str());
            return;
        }
        app->composeOneHour("");
        const std::size_t before = heapInUse();
        state.ResumeTiming();
        app->add(count);
        app->settle();
        state.PauseTiming();
        const std::size_t after = heapInUse();
        bytesPerReminder = (static_cast<double>(after) - static_cast<double>(before)) / count;
        if (app->controller->reminders().size() != static_cast<std::size_t>(count)) {
            state.SkipWithError("the controller refused a reminder");
            return;
        }
        app.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_reminder"] = bytesPerReminder;
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_Add)->Arg(10'000)->Arg(100'000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Widgets need a platform; offscreen unless the caller chose one.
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
