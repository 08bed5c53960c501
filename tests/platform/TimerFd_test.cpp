// Real timers through the timerfd wake-up on the real clock and the Qt event loop.
#include "platform/qt/TimerFdWakeUp.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Timer.h"
#include "support/RealEnvironment.h"

namespace {

using platform::Timer;
using testing_support::RealEnvironment;
using testing_support::runEventLoopUntil;

TEST(TimerFdWakeUp, RealTimersFireOnTimeNeverEarlyAndInOrder) {
    RealEnvironment env;
    struct Case {
        double delay;
        double firedAt = 0;
        double due = 0;
    };
    std::vector<Case> cases{{0.030}, {0.010}, {0.020}};
    std::vector<std::shared_ptr<Timer>> timers;
    std::vector<int> order;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        timers.push_back(Timer::scheduledTimerWithTimeInterval(
            cases[i].delay,
            [&, i](Timer&) {
                cases[i].firedAt = env.clock.elapsed();
                order.push_back(static_cast<int>(i));
            },
            {}, false));
        cases[i].due = env.clock.elapsed() + timers.back()->timeIntervalSinceNow();
    }
    runEventLoopUntil([&] { return order.size() == cases.size(); }, 2000);
    ASSERT_EQ(order, (std::vector<int>{1, 2, 0}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        // Lateness bound is generous: this checks the wake-up works, not how fast it is.
        EXPECT_GE(c.firedAt - c.due, -1e-6);
        EXPECT_LT(c.firedAt - c.due, 0.050);
    }
    // One wake per due instant, give or take one: the fd does not keep the loop busy.
    EXPECT_LE(env.wakeUp->wakeCount(), cases.size() + 1);
}

TEST(TimerFdWakeUp, InvalidatedTimerDoesNotFireAndIdleLoopStaysQuiet) {
    RealEnvironment env;
    int fired = 0;
    auto cancelled = Timer::scheduledTimerWithTimeInterval(
        0.010, [&](Timer&) { ++fired; }, {}, false);
    auto kept = Timer::scheduledTimerWithTimeInterval(
        0.040, [&](Timer&) { fired += 10; }, {}, false);
    cancelled->invalidate();
    runEventLoopUntil([&] { return fired != 0; }, 2000);
    EXPECT_EQ(fired, 10);
    const auto wakes = env.wakeUp->wakeCount();
    runEventLoopUntil([] { return false; }, 100);
    EXPECT_EQ(env.wakeUp->wakeCount(), wakes) << "woken with nothing scheduled";
}

}  // namespace
