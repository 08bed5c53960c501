// Costs of the main window's controller on the shipped interface file, with its window shown
// (offscreen): one refresh tick with 10, 10,000 and 100,000 reminders in the list and with one
// very long message listed, and adding 100,000 reminders through the editor with the memory
// each one takes.
#include <malloc.h>

#include <cstddef>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "ReminderController.h"

namespace {

using bench::LaunchedApp;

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
    return bench::runBenchmarks(argc, argv);
}
