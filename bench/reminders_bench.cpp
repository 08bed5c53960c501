// How late real reminders fall due: Reminder objects on the system clock, woken by the timerfd
// through the Qt event loop, as the application runs them; delays, and times of day from the
// instant the wall clock turns to them. Their due action does what the
// application's does when a reminder falls due (beep, then the panel), through do-nothing
// doubles, so the figures are the wake-up and the run loop, not a sound card or a person.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "Reminder.h"
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Panels.h"
#include "platform/Timer.h"
#include "platform/qt/TimerFdWakeUp.h"

namespace {

// The real clock and wake-up, with panels and beep that return at once.
struct RealEnvironment {
    platform::SystemClock clock;
    bench::SilentPanels panels;
    bench::SilentBeeper beeper;
    platform::Environment environment{clock, platform::makeTimerFdWakeUp(), panels, beeper};
};

// When each reminder was due and when its action ran, on the wall clock.
struct Firing {
    double due;
    double fired;
};

// The due action: records the firing, then beeps and shows the panel as the reminder asks.
// A one-shot timer that has fired counts the seconds from its due instant, so the due instant is
// now and that (negative) count.
platform::Timer::Action recordingAction(const platform::Clock& clock, std::vector<Firing>& firings,
                                        std::size_t expected, QEventLoop& loop) {
    return [&clock, &firings, expected, &loop](platform::Timer& timer) {
        const double fired = clock.now();
        firings.push_back({fired + timer.timeIntervalSinceNow(), fired});
        if (const std::shared_ptr<Reminder> reminder = Reminder::fromTimer(timer)) {
            if (reminder->shouldEmitSound()) {
                platform::beep();
            }
            if (reminder->shouldShowAlertPanel()) {
                platform::runAlertPanel("Reminder", reminder->stringValue(), "OK", "Delete");
            }
        }
        if (firings.size() == expected) {
            loop.quit();
        }
    };
}

// Runs the event loop until `loop` quits, or `seconds` have passed.
void runFor(QEventLoop& loop, int seconds) {
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
}

void sleepUntilElapsed(const platform::Clock& clock, double target) {
    const double remaining = target - clock.elapsed();
    if (remaining > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
    }
}

double quantile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// 100 reminders, each set 20 ms after the one before with a delay of 3 s, so they fall due
// 20 ms apart, one by one: the lateness of each, from its due instant to its action.
void BM_ReminderLateness100Spaced20ms(benchmark::State& state) {
    constexpr std::size_t kReminders = 100;
    constexpr double kSpacing = 0.020;
    RealEnvironment real;
    std::vector<double> lateness;
    for (auto _ : state) {
        state.PauseTiming();
        QEventLoop loop;
        std::vector<Firing> firings;
        firings.reserve(kReminders);
        std::vector<std::shared_ptr<Reminder>> reminders;
        const double start = real.clock.elapsed();
        for (std::size_t i = 0; i < kReminders; ++i) {
            sleepUntilElapsed(real.clock, start + kSpacing * static_cast<double>(i));
            auto reminder = std::make_shared<Reminder>();
            reminder->setReminder(
                0, 0, 3, recordingAction(real.clock, firings, kReminders, loop),
                ReminderSettings{.relative = true, .sound = true, .alertPanel = true}, "Tea");
            reminders.push_back(std::move(reminder));
        }
        state.ResumeTiming();
        runFor(loop, 10);
        for (const Firing& firing : firings) {
            lateness.push_back(firing.fired - firing.due);
        }
        if (firings.size() != kReminders) {
            state.SkipWithError("not every reminder fell due within 10 s");
            return;
        }
    }
    state.counters["median_us"] = quantile(lateness, 0.5) * 1e6;
    state.counters["p99_us"] = quantile(lateness, 0.99) * 1e6;
    state.counters["max_us"] = quantile(lateness, 1.0) * 1e6;
}
BENCHMARK(BM_ReminderLateness100Spaced20ms)->Iterations(1)->Unit(benchmark::kMillisecond);

// 1,000 reminders set one after another with the same delay, so all fall due within the same
// second: from the first due instant until the last action has run.
void BM_Reminders1000DueInOneSecond(benchmark::State& state) {
    constexpr std::size_t kReminders = 1000;
    RealEnvironment real;
    std::vector<double> spans;
    std::vector<double> lastLateness;
    for (auto _ : state) {
        state.PauseTiming();
        QEventLoop loop;
        std::vector<Firing> firings;
        firings.reserve(kReminders);
        std::vector<std::shared_ptr<Reminder>> reminders;
        reminders.reserve(kReminders);
        for (std::size_t i = 0; i < kReminders; ++i) {
            auto reminder = std::make_shared<Reminder>();
            reminder->setReminder(
                0, 0, 1, recordingAction(real.clock, firings, kReminders, loop),
                ReminderSettings{.relative = true, .sound = true, .alertPanel = true},
                "Reminder " + std::to_string(i));
            reminders.push_back(std::move(reminder));
        }
        state.ResumeTiming();
        runFor(loop, 10);
        if (firings.size() != kReminders) {
            state.SkipWithError("not every reminder fell due within 10 s");
            return;
        }
        double firstDue = firings.front().due;
        double lastFired = firings.front().fired;
        for (const Firing& firing : firings) {
            firstDue = std::min(firstDue, firing.due);
            lastFired = std::max(lastFired, firing.fired);
        }
        spans.push_back(lastFired - firstDue);
        lastLateness.push_back(firings.back().fired - firings.back().due);
    }
    state.counters["first_due_to_last_fired_median_us"] = quantile(spans, 0.5) * 1e6;
    state.counters["first_due_to_last_fired_max_us"] = quantile(spans, 1.0) * 1e6;
    state.counters["last_lateness_median_us"] = quantile(lastLateness, 0.5) * 1e6;
}
BENCHMARK(BM_Reminders1000DueInOneSecond)->Iterations(5)->Unit(benchmark::kMillisecond);

// ---- Times of day --------------------------------------------------------------------------

// Times of day on the system clock, beside the delays above: 15 reminders, each set for one of
// the coming whole seconds of the local wall clock (2 to 16 s ahead, typed as the clock shows
// them), all at once from a moment within a second; the lateness of each from the instant the
// clock turns to its time to its action.
void BM_TimeOfDayLateness15Seconds(benchmark::State& state) {
    constexpr int kReminders = 15;
    RealEnvironment real;
    std::vector<double> lateness;
    for (auto _ : state) {
        state.PauseTiming();
        QEventLoop loop;
        std::vector<Firing> firings;
        firings.reserve(kReminders);
        std::vector<std::shared_ptr<Reminder>> reminders;
        const double first = std::floor(real.clock.now()) + 2;
        for (int i = 0; i < kReminders; ++i) {
            const auto instant = static_cast<std::time_t>(first) + i;
            std::tm local{};
            localtime_r(&instant, &local);
            auto reminder = std::make_shared<Reminder>();
            reminder->setReminder(local.tm_hour, local.tm_min, local.tm_sec,
                                  recordingAction(real.clock, firings, kReminders, loop),
                                  ReminderSettings{.sound = true, .alertPanel = true}, "Tea");
            reminders.push_back(std::move(reminder));
        }
        state.ResumeTiming();
        runFor(loop, kReminders + 10);
        if (firings.size() != static_cast<std::size_t>(kReminders)) {
            state.SkipWithError("not every time of day fell due");
            return;
        }
        // They fall due in the order of their seconds, one a second.
        for (int i = 0; i < kReminders; ++i) {
            lateness.push_back(firings[static_cast<std::size_t>(i)].fired - (first + i));
        }
    }
    state.counters["median_us"] = quantile(lateness, 0.5) * 1e6;
    state.counters["min_us"] = quantile(lateness, 0.0) * 1e6;
    state.counters["max_us"] = quantile(lateness, 1.0) * 1e6;
}
BENCHMARK(BM_TimeOfDayLateness15Seconds)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runBenchmarks(argc, argv);
}
