// Costs of the timer queue: scheduling and invalidating many timers, firing many at once, and
// how late a real timer fires through the timerfd wake-up.
#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"
#include "platform/qt/TimerFdWakeUp.h"

namespace {

using platform::Timer;

constexpr int kManyTimers = 100'000;

// Schedules 100,000 timers due over the next day, then invalidates them all in random order.
void scheduleAndInvalidate(benchmark::State& state, platform::Clock& clock,
                           std::unique_ptr<platform::WakeUp> (*makeWakeUp)()) {
    // Locals are destroyed in reverse order, so the environment goes first, while the panels and
    // beeper it was given still exist.
    bench::SilentPanels panels;
    bench::SilentBeeper beeper;
    platform::Environment environment(clock, makeWakeUp(), panels, beeper);
    // The fixed seed makes every run use the same delays and the same order of invalidation, so
    // results can be compared.
    std::mt19937 random(42);
    std::uniform_real_distribution<double> delay(1.0, 86'400.0);
    std::vector<double> delays(kManyTimers);
    for (double& d : delays) {
        d = delay(random);
    }
    std::vector<std::size_t> order(kManyTimers);
    // A shuffled list of 0 to 99,999 holds each index once, so each timer is invalidated exactly
    // once per iteration.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::shuffle(order.begin(), order.end(), random);
    std::vector<std::shared_ptr<Timer>> timers;
    timers.reserve(kManyTimers);
    for (auto _ : state) {
        for (const double d : delays) {
            timers.push_back(Timer::scheduledTimerWithTimeInterval(d, [](Timer&) {}, {}, false));
        }
        for (const std::size_t i : order) {
            timers[i]->invalidate();
        }
        // Reading the count gives the loop a result the optimizer must keep.
        benchmark::DoNotOptimize(environment.runLoop().scheduledCount());
        // Empties the list but keeps its capacity. Without this the next iteration would append
        // after the old timers, and the indexes in order would reach those instead of the new
        // ones. The release is part of the measured time.
        timers.clear();
    }
    state.SetItemsProcessed(state.iterations() * kManyTimers);
}

// A function, because scheduleAndInvalidate calls its argument to make the wake-up.
std::unique_ptr<platform::WakeUp> noWakeUp() {
    return nullptr;
}

void BM_ScheduleAndInvalidate100000(benchmark::State& state) {
    // Nothing advances this clock, so no timer falls due during the run.
    platform::ManualClock clock;
    scheduleAndInvalidate(state, clock, noWakeUp);
}
BENCHMARK(BM_ScheduleAndInvalidate100000)->Unit(benchmark::kMillisecond);

// The same with the real clock and timerfd, as the application runs.
void BM_ScheduleAndInvalidate100000Real(benchmark::State& state) {
    platform::SystemClock clock;
    scheduleAndInvalidate(state, clock, platform::makeTimerFdWakeUp);
}
BENCHMARK(BM_ScheduleAndInvalidate100000Real)->Unit(benchmark::kMillisecond);

// 10,000 timers fall due within the same second; one pass fires them all.
void BM_Fire10000DueInOneSecond(benchmark::State& state) {
    constexpr int kDue = 10'000;
    platform::ManualClock clock;
    bench::SilentPanels panels;
    bench::SilentBeeper beeper;
    platform::Environment environment(clock, nullptr, panels, beeper);
    std::vector<std::shared_ptr<Timer>> timers;
    timers.reserve(kDue);
    long fired = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kDue; ++i) {
            // Delays run from 0 to 0.9999 s in steps of 0.1 ms, so advancing the clock by 1.0
            // passes them all. Without the cast, integer division would make every delay 0.
            timers.push_back(Timer::scheduledTimerWithTimeInterval(
                static_cast<double>(i) / kDue, [&fired](Timer&) { ++fired; }, {}, false));
        }
        clock.advance(1.0);
        state.ResumeTiming();
        environment.runLoop().fireDueTimers();
        // Releasing the timers is kept out of the measured time, which covers only fireDueTimers.
        state.PauseTiming();
        timers.clear();
        state.ResumeTiming();
    }
    // The count runs on across iterations: 3 iterations must give 30,000.
    if (fired != static_cast<long>(state.iterations()) * kDue) {
        state.SkipWithError("not every due timer fired");
    }
    state.SetItemsProcessed(state.iterations() * kDue);
}
BENCHMARK(BM_Fire10000DueInOneSecond)->Unit(benchmark::kMicrosecond);

// 100 real timers, one after another, each 2 to 7 ms ahead: how late after its due instant
// each one's action runs, through the timerfd and the Qt event loop.
void BM_RealTimerLateness(benchmark::State& state) {
    constexpr int kTimers = 100;
    platform::SystemClock clock;
    bench::SilentPanels panels;
    bench::SilentBeeper beeper;
    platform::Environment environment(clock, platform::makeTimerFdWakeUp(), panels, beeper);
    std::vector<double> lateness;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> delay(0.002, 0.007);
    for (auto _ : state) {
        lateness.clear();
        for (int i = 0; i < kTimers; ++i) {
            QEventLoop loop;
            // Filled in after scheduling, when the run loop knows the due instant; the action
            // reads it by reference once the event loop runs.
            double due = 0;
            auto timer = Timer::scheduledTimerWithTimeInterval(
                delay(random),
                [&](Timer&) {
                    lateness.push_back(clock.elapsed() - due);
                    loop.quit();
                },
                {}, false);
            due = *environment.runLoop().nextDueTime();
            // Ends the wait if the timer never fires. With loop as its context, a pending quit is
            // dropped when loop is destroyed at the end of the pass, so it cannot end a later
            // wait.
            QTimer::singleShot(1000, &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    // One entry per fired timer; the fixed indexes below need all 100.
    if (lateness.size() != kTimers) {
        state.SkipWithError("a real timer did not fire within a second");
        return;
    }
    std::sort(lateness.begin(), lateness.end());
    state.counters["median_us"] = lateness[kTimers / 2] * 1e6;
    // Index 100 * 99 / 100 - 1 = 98, the 99th smallest of 100; only the maximum ranks above it.
    state.counters["p99_us"] = lateness[kTimers * 99 / 100 - 1] * 1e6;
    state.counters["max_us"] = lateness.back() * 1e6;
}
// One iteration already takes 100 samples, and each iteration clears those of the one before.
BENCHMARK(BM_RealTimerLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
