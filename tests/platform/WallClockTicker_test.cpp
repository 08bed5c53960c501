// The wall-clock ticker on a manual clock: ticks on whole seconds of now(), whatever the clock
// does between them.
#include "platform/WallClockTicker.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RunLoop.h"
#include "support/RealEnvironment.h"
#include "support/TestDoubles.h"

namespace {

using platform::WallClockTicker;
using testing_support::ManualEnvironment;

// 2023-11-14 22:13:20.37 UTC: mid-second, as a launch almost always is.
constexpr double kMidSecond = 1'700'000'000.37;
// A manual clock lands on a due time up to a few rounding steps of a double near 1.7e9 off.
constexpr double kRounding = 1e-6;

double fractionOf(double wall) {
    return wall - std::floor(wall);
}

// Whether `wall` is a whole second or a rounding step after one.
bool onWholeSecond(double wall) {
    return fractionOf(wall) < kRounding;
}

// The wall-clock readings of every tick.
struct Recorder {
    explicit Recorder(ManualEnvironment& env) : env(env) {}
    void start(double firstAfter = 1.0) {
        ticker = WallClockTicker::scheduledTicker(firstAfter,
                                                  [this] { ticks.push_back(env.clock.now()); });
    }
    // Every tick from index `from` on a whole second, one per second, none missed.
    void expectWholeAndConsecutive(std::size_t from = 0) const {
        for (std::size_t i = from; i < ticks.size(); ++i) {
            SCOPED_TRACE("tick " + std::to_string(i));
            EXPECT_TRUE(onWholeSecond(ticks[i])) << "at fraction " << fractionOf(ticks[i]);
            if (i > from) {
                EXPECT_EQ(std::floor(ticks[i]) - std::floor(ticks[i - 1]), 1.0);
            }
        }
    }

    ManualEnvironment& env;
    std::shared_ptr<WallClockTicker> ticker;
    std::vector<double> ticks;
};

TEST(WallClockTicker, TicksOnEveryWholeSecondFromAMidSecondStartWhateverTheClockIsMovedBy) {
    // Awkward steps: a tick may come mid-step, several in one step, or none for a few steps.
    const double steps[] = {0.1, 0.37, 0.999, 1.0 / 3, 0.0007, 1.4142, 2.5, 0.61803, 7.0};
    ManualEnvironment env(kMidSecond);
    Recorder recorder(env);
    recorder.start();

    env.advance(1.62);  // 0.01 s before the first whole second a second after the start
    EXPECT_TRUE(recorder.ticks.empty());
    for (int i = 0; i < 900; ++i) {
        env.advance(steps[i % std::size(steps)]);
    }

    ASSERT_FALSE(recorder.ticks.empty());
    EXPECT_NEAR(recorder.ticks.front(), 1'700'000'002.0, kRounding);
    EXPECT_EQ(std::floor(recorder.ticks.back()), std::floor(env.clock.now()));
    recorder.expectWholeAndConsecutive();
    EXPECT_GT(recorder.ticks.size(), 1000u);
}

TEST(WallClockTicker, TheFirstTickIsOnTheFirstWholeSecondAtLeastThatLongFromNow) {
    struct Case {
        const char* name;
        double start;
        double firstAfter;
        double firstTick;
    };
    const Case cases[] = {
        {"mid-second, a second", kMidSecond, 1.0, 1'700'000'002.0},
        {"on a whole second, a second", 1'700'000'000.0, 1.0, 1'700'000'001.0},
        {"just after a whole second", 1'700'000'000.001, 1.0, 1'700'000'002.0},
        {"at once: the next whole second", kMidSecond, 0.0, 1'700'000'001.0},
        {"a negative interval counts as none", kMidSecond, -5.0, 1'700'000'001.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualEnvironment env(c.start);
        Recorder recorder(env);
        recorder.start(c.firstAfter);
        EXPECT_EQ(recorder.ticker->fireDate(), c.firstTick);
        env.advance(c.firstTick - c.start - 0.001);
        EXPECT_TRUE(recorder.ticks.empty());
        env.advance(0.002);
        ASSERT_EQ(recorder.ticks.size(), 1u);
        EXPECT_NEAR(recorder.ticks[0], c.firstTick, kRounding);
    }
}

// The wall clock set while a tick is pending: that tick still comes at the elapsed instant it
// was placed for, which may now be off the second; the next is on it again. Reported as a
// change of the wall clock, the ticks are realigned at once: not even that one is off.
TEST(WallClockTicker, AfterTheWallClockIsSetTheTicksAreBackOnItsWholeSeconds) {
    const double settings[] = {0.613, -0.4, -5.25, 3600.5, -0.999, -86'400.75};
    for (const bool realign : {false, true}) {
        for (const double by : settings) {
            SCOPED_TRACE((realign ? "set and reported, by " : "set unreported, by ") +
                         std::to_string(by));
            ManualEnvironment env(kMidSecond);
            Recorder recorder(env);
            recorder.start();
            env.advance(2.8);  // two ticks, then 0.17 s into the second
            ASSERT_EQ(recorder.ticks.size(), 2u);

            if (realign) {
                env.stepWallClock(by);  // set, and reported as the platform reports it
            } else {
                env.clock.setNow(env.clock.now() + by);
            }
            env.advance(6.3);

            const std::vector<double> after(recorder.ticks.begin() + 2, recorder.ticks.end());
            ASSERT_GE(after.size(), 5u);
            const std::size_t offSecond = onWholeSecond(after[0]) ? 0 : 1;
            EXPECT_LE(offSecond, realign ? 0u : 1u);
            recorder.expectWholeAndConsecutive(2 + offSecond);
            // Never behind the clock: the last tick shows the second the clock is in.
            EXPECT_EQ(std::floor(recorder.ticks.back()), std::floor(env.clock.now()));
        }
    }
}

// A ticker keeps to the run loop it was started on while another environment is current (a
// test's own beside the program's, say): its ticks are not moved onto that one.
TEST(WallClockTicker, TicksOnItsOwnRunLoopWhileAnotherEnvironmentIsCurrent) {
    ManualEnvironment own(kMidSecond);
    Recorder recorder(own);
    recorder.start();
    {
        ManualEnvironment other(kMidSecond);
        own.advance(5.0);  // ticks at 2, 3, 4 and 5 seconds past the start's whole second
        EXPECT_EQ(recorder.ticks.size(), 4u);
        EXPECT_EQ(other.runLoop().scheduledCount(), 0u);
    }
    own.advance(2.0);
    EXPECT_EQ(recorder.ticks.size(), 6u);
    recorder.expectWholeAndConsecutive();
}

// Seconds missed while a panel was open or while one tick ran long come as one late tick;
// the tick after it is on a whole second again.
TEST(WallClockTicker, MissedSecondsCollapseIntoOneTickThenTheTicksAreOnTheSecondAgain) {
    for (const bool modal : {true, false}) {
        SCOPED_TRACE(modal ? "a panel open for 3.7 s" : "a tick that takes 1.3 s");
        ManualEnvironment env(kMidSecond);
        std::vector<double> ticks;
        bool slowOnce = !modal;
        const auto ticker = WallClockTicker::scheduledTicker(1.0, [&] {
            ticks.push_back(env.clock.now());
            if (slowOnce && ticks.size() == 2) {
                slowOnce = false;
                env.clock.advance(1.3);
            }
        });
        env.advance(2.7);  // ticks at :22 and :23
        if (modal) {
            platform::RunLoop::ModalScope panel(env.runLoop());
            env.advance(3.7);
        }
        env.advance(5.0);

        ASSERT_GE(ticks.size(), 5u);
        std::size_t late = 0;
        for (std::size_t i = 1; i < ticks.size(); ++i) {
            SCOPED_TRACE("tick " + std::to_string(i));
            if (!onWholeSecond(ticks[i])) {
                ++late;
                EXPECT_TRUE(onWholeSecond(ticks[i - 1]));
            } else {
                EXPECT_GT(ticks[i], ticks[i - 1]);
            }
        }
        EXPECT_EQ(late, modal ? 1u : 0u);
        EXPECT_EQ(std::floor(ticks.back()), std::floor(env.clock.now()));
    }
}

TEST(WallClockTicker, NobodyNeedsToKeepItAndInvalidatedInsideItsActionItStopsAndLetsGo) {
    ManualEnvironment env(kMidSecond);
    auto payload = std::make_shared<std::string>("carried");
    const std::weak_ptr<std::string> watch = payload;
    int ticks = 0;
    std::weak_ptr<WallClockTicker> ticker =
        WallClockTicker::scheduledTicker(1.0, [&, captured = std::move(payload)] {
            if (++ticks == 3) {
                ticker.lock()->invalidate();
                EXPECT_EQ(*captured, "carried");  // still running: not let go of yet
            }
        });
    env.advance(10);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(watch.expired()) << "the action was kept after the ticker was invalidated";
    EXPECT_TRUE(ticker.expired());
    EXPECT_EQ(env.runLoop().scheduledCount(), 0u);
}

// On the machine's clocks the ticks are placed on CLOCK_REALTIME's seconds but woken by the
// timerfd on CLOCK_BOOTTIME: a tick may come late on a busy machine, never before its second
// (the clock would then show the old second until the next tick). Told from the clock alone:
// each tick finds the clock in a later second than the one before it, and the first in a later
// one than at the start.
TEST(WallClockTicker, OnTheSystemClockATickNeverComesBeforeItsSecond) {
    testing_support::RealEnvironment env;
    std::vector<double> ticks;
    const double start = env.clock.now();
    const auto ticker =
        WallClockTicker::scheduledTicker(0.0, [&] { ticks.push_back(env.clock.now()); });
    testing_support::runEventLoopUntil([&] { return ticks.size() >= 3; }, 20'000);
    ASSERT_GE(ticks.size(), 3u);
    double previous = start;
    for (const double tick : ticks) {
        EXPECT_GT(std::floor(tick), std::floor(previous))
            << "a tick at " << std::fixed << tick << " in the second of the one before, "
            << previous;
        previous = tick;
    }
    ticker->invalidate();
}

}  // namespace
