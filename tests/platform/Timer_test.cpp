// Timers on a manual clock: validity, invalidation, what they carry, when they fire.
#include "platform/Timer.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RunLoop.h"
#include "support/TestDoubles.h"

namespace {

using platform::Timer;
using testing_support::ManualEnvironment;

// Something whose lifetime shows whether a timer still holds its payload.
struct Payload {
    std::string text = "carried";
};

TEST(Timer, InvalidatingInsideItsOwnCallbackAndTwiceIsSafeAndReleasesAfterTheCall) {
    ManualEnvironment env;
    auto payload = std::make_shared<Payload>();
    std::weak_ptr<Payload> watch = payload;
    int fired = 0;
    bool payloadAliveAfterInvalidate = false;
    auto timer = Timer::scheduledTimerWithTimeInterval(
        1,
        [&, captured = payload](Timer& self) {
            ++fired;
            self.invalidate();
            self.invalidate();
            EXPECT_FALSE(self.isValid());
            // Still running: neither the action nor the user info may be gone yet.
            payloadAliveAfterInvalidate =
                !watch.expired() &&
                std::any_cast<std::shared_ptr<Payload>>(self.userInfo())->text == "carried";
        },
        std::any(payload), true);
    payload.reset();
    env.advance(10);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(payloadAliveAfterInvalidate);
    EXPECT_TRUE(watch.expired()) << "action or user info kept after the timer was invalidated";
    EXPECT_EQ(env.runLoop().scheduledCount(), 0u);
    timer->invalidate();
}

TEST(Timer, OneShotIsInvalidDuringItsCallbackAndStillCarriesItsUserInfo) {
    ManualEnvironment env;
    auto payload = std::make_shared<Payload>();
    std::weak_ptr<Payload> watch = payload;
    bool validInside = true;
    std::string readInside;
    auto timer = Timer::scheduledTimerWithTimeInterval(
        2,
        [&](Timer& self) {
            validInside = self.isValid();
            readInside = std::any_cast<std::shared_ptr<Payload>>(self.userInfo())->text;
        },
        std::any(payload), false);
    payload.reset();
    EXPECT_TRUE(timer->isValid());
    env.advance(5);
    EXPECT_FALSE(validInside);
    EXPECT_EQ(readInside, "carried");
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(watch.expired());
}

TEST(Timer, InvalidatedBeforeItFiresNeverFiresAndLetsGoAtOnce) {
    ManualEnvironment env;
    auto payload = std::make_shared<Payload>();
    std::weak_ptr<Payload> watch = payload;
    int fired = 0;
    auto invalidated = Timer::scheduledTimerWithTimeInterval(
        1, [&fired, payload](Timer&) { ++fired; }, std::any(payload), true);
    auto other = Timer::scheduledTimerWithTimeInterval(3, [&](Timer&) { ++fired; }, {}, false);
    payload.reset();
    invalidated->invalidate();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(env.runLoop().scheduledCount(), 1u);
    EXPECT_DOUBLE_EQ(*env.runLoop().nextDueTime(), env.clock.elapsed() + 3);
    env.advance(5);
    EXPECT_EQ(fired, 1);
}

TEST(Timer, InvalidatedByAnotherCallbackDueAtTheSameInstantDoesNotFire) {
    ManualEnvironment env;
    std::vector<std::string> fired;
    std::shared_ptr<Timer> victim;
    auto killer = Timer::scheduledTimerWithTimeInterval(
        1,
        [&](Timer&) {
            fired.push_back("killer");
            victim->invalidate();
        },
        {}, false);
    victim = Timer::scheduledTimerWithTimeInterval(
        1, [&](Timer&) { fired.push_back("victim"); }, {}, false);
    env.advance(2);
    EXPECT_EQ(fired, (std::vector<std::string>{"killer"}));
}

TEST(Timer, RepeatingTimerIsStillOnItsGridAfterTenThousandPeriods) {
    ManualEnvironment env;
    const double start = env.clock.elapsed();
    const double interval = 0.1;  // not exact in binary: summing it would drift
    std::vector<double> instants;
    auto timer = Timer::scheduledTimerWithTimeInterval(
        interval, [&](Timer&) { instants.push_back(env.clock.elapsed()); }, {}, true);
    env.advance(10'000 * interval + interval / 2);
    ASSERT_EQ(instants.size(), 10'000u);
    for (const std::size_t n : {std::size_t{1}, std::size_t{5'000}, std::size_t{10'000}}) {
        SCOPED_TRACE(n);
        EXPECT_NEAR(instants[n - 1], start + static_cast<double>(n) * interval, 1e-11);
    }
    EXPECT_NEAR(*env.runLoop().nextDueTime(), start + 10'001 * interval, 1e-11);
}

// The wall-clock instant at which `timer` fires, as the program reads it: now and the seconds
// until it fires.
double fireDateOf(const Timer& timer, const ManualEnvironment& env) {
    return env.clock.now() + timer.timeIntervalSinceNow();
}

TEST(Timer, ItsFireDateFollowsTheWallClockAndTimeIntervalSinceNowCountsDown) {
    ManualEnvironment env(1'700'000'000.0);
    auto timer = Timer::scheduledTimerWithTimeInterval(90, [](Timer&) {}, {}, false);
    EXPECT_DOUBLE_EQ(fireDateOf(*timer, env), 1'700'000'090.0);
    EXPECT_DOUBLE_EQ(timer->timeIntervalSinceNow(), 90.0);

    env.advance(30);
    EXPECT_DOUBLE_EQ(timer->timeIntervalSinceNow(), 60.0);
    // The user sets the wall clock an hour on: the timer still fires 60 s from now.
    env.clock.setNow(env.clock.now() + 3600);
    EXPECT_DOUBLE_EQ(fireDateOf(*timer, env), 1'700'003'690.0);
    EXPECT_DOUBLE_EQ(timer->timeIntervalSinceNow(), 60.0);

    env.advance(60);
    EXPECT_FALSE(timer->isValid());
    // Once fired, it counts from the instant it fired at, which is now in the past.
    EXPECT_DOUBLE_EQ(fireDateOf(*timer, env), 1'700'003'690.0);
    env.advance(10);
    EXPECT_DOUBLE_EQ(timer->timeIntervalSinceNow(), -10.0);
}

TEST(Timer, RepeatingFireDateIsTheNextPeriodInsideItsCallback) {
    ManualEnvironment env(1'700'000'000.0);
    std::vector<double> seen;
    auto timer = Timer::scheduledTimerWithTimeInterval(
        5, [&](Timer& self) { seen.push_back(fireDateOf(self, env)); }, {}, true);
    env.advance(10);
    EXPECT_EQ(seen, (std::vector<double>{1'700'000'010.0, 1'700'000'015.0}));
}

}  // namespace

namespace {

// A new fire date on the wall clock: later, earlier, already past (at once, in the order of the
// instants), and for a repeating timer a grid that starts again there.
TEST(Timer, SetFireDateMovesTheNextFiringToAWallClockInstant) {
    ManualEnvironment env(1'000'000.0);
    std::vector<std::string> fired;
    const auto record = [&](const char* name) {
        return [&fired, name](Timer&) { fired.push_back(name); };
    };
    auto later = Timer::scheduledTimerWithTimeInterval(10, record("later"), {}, false);
    auto sooner = Timer::scheduledTimerWithTimeInterval(10, record("sooner"), {}, false);
    auto pastFirst = Timer::scheduledTimerWithTimeInterval(10, record("past-first"), {}, false);
    auto pastSecond = Timer::scheduledTimerWithTimeInterval(10, record("past-second"), {}, false);
    auto repeating = Timer::scheduledTimerWithTimeInterval(10, record("repeating"), {}, true);
    // The wall clock is set apart from elapsed time: fire dates follow the wall clock.
    env.clock.setNow(2'000'000.0);
    later->setFireDate(2'000'030.0);
    sooner->setFireDate(2'000'002.5);
    pastSecond->setFireDate(1'999'990.0);
    pastFirst->setFireDate(1'999'980.0);
    repeating->setFireDate(2'000'005.0);
    EXPECT_DOUBLE_EQ(fireDateOf(*later, env), 2'000'030.0);
    EXPECT_DOUBLE_EQ(sooner->timeIntervalSinceNow(), 2.5);

    env.advance(0);
    EXPECT_EQ(fired, (std::vector<std::string>{"past-first", "past-second"}));
    env.advance(2.5);
    EXPECT_EQ(fired.back(), "sooner");
    env.advance(2.5);
    EXPECT_EQ(fired.back(), "repeating");
    EXPECT_DOUBLE_EQ(fireDateOf(*repeating, env), 2'000'015.0) << "the grid starts at the new date";
    env.advance(25);
    EXPECT_EQ(fired, (std::vector<std::string>{"past-first", "past-second", "sooner", "repeating",
                                               "repeating", "repeating", "later"}));

    // An invalid timer stays as it was.
    later->setFireDate(2'000'100.0);
    EXPECT_FALSE(later->isValid());
    EXPECT_DOUBLE_EQ(fireDateOf(*later, env), 2'000'030.0);
    repeating->invalidate();
}

// Timers due at one instant keep the order they were scheduled in, whatever order they are
// moved there in.
TEST(Timer, SetFireDateKeepsTheOrderOfSchedulingAtOneInstant) {
    ManualEnvironment env(1'000.0);
    std::vector<int> fired;
    std::vector<std::shared_ptr<Timer>> timers;
    for (int i = 0; i < 4; ++i) {
        timers.push_back(Timer::scheduledTimerWithTimeInterval(
            5.0 + i, [&fired, i](Timer&) { fired.push_back(i); }, {}, false));
    }
    for (int i = 3; i >= 0; --i) {
        timers[static_cast<std::size_t>(i)]->setFireDate(1'002.0);
    }
    env.advance(2);
    EXPECT_EQ(fired, (std::vector<int>{0, 1, 2, 3}));
}

}  // namespace
