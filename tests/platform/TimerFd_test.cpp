// Real timers through the timerfd wake-up on the real clock and the Qt event loop.
#include "platform/qt/TimerFdWakeUp.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <QTimer>

#include <gtest/gtest.h>

#include "platform/Timer.h"
#include "support/RealEnvironment.h"

namespace {

using platform::Timer;
using testing_support::RealEnvironment;
using testing_support::runEventLoopUntil;

// Each turn of the event loop, as the instant a timer of the toolkit's own, due every
// millisecond, was handled: a measure of lateness that a busy machine does not stretch, since a
// loop kept from running makes no turns.
class LoopTurns {
  public:
    explicit LoopTurns(const platform::Clock& clock) {
        ticker_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker_, &QTimer::timeout,
                         [this, &clock] { instants_.push_back(clock.elapsed()); });
        ticker_.start(1);
    }
    // How many turns the loop made from `from` until just before `to`.
    long between(double from, double to) const {
        return std::count_if(instants_.begin(), instants_.end(),
                             [&](double instant) { return instant >= from && instant < to; });
    }

  private:
    QTimer ticker_;
    std::vector<double> instants_;
};

// Bounds for waits on something that must happen: a pass never waits them out.
constexpr int kPatienceMs = 30'000;

TEST(TimerFdWakeUp, RealTimersFireOnTimeNeverEarlyAndInOrder) {
    RealEnvironment env;
    const LoopTurns turns(env.clock);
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
    runEventLoopUntil([&] { return order.size() == cases.size(); }, kPatienceMs);
    ASSERT_EQ(order, (std::vector<int>{1, 2, 0}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        EXPECT_GE(c.firedAt - c.due, -1e-6);
        // Fired on the loop's first turns after its due instant: a wake-up armed late or coarsely
        // (to the next 10 ms, to the next second) lets the loop turn many times first.
        // Counted in turns, not seconds, this checks the wake-up and not the machine's speed.
        EXPECT_LE(turns.between(c.due, c.firedAt), 3) << c.firedAt - c.due << " s late";
    }
    // One wake per due instant, give or take one: the fd does not keep the loop busy.
    EXPECT_LE(env.wakeUp->wakeCount(), cases.size() + 1);
}

TEST(TimerFdWakeUp, InvalidatedTimerDoesNotFireAndIdleLoopStaysQuiet) {
    RealEnvironment env;
    int fired = 0;
    auto cancelled =
        Timer::scheduledTimerWithTimeInterval(0.010, [&](Timer&) { ++fired; }, {}, false);
    auto kept =
        Timer::scheduledTimerWithTimeInterval(0.040, [&](Timer&) { fired += 10; }, {}, false);
    cancelled->invalidate();
    runEventLoopUntil([&] { return fired != 0; }, kPatienceMs);
    EXPECT_EQ(fired, 10);
    const auto wakes = env.wakeUp->wakeCount();
    runEventLoopUntil([] { return false; }, 100);
    EXPECT_EQ(env.wakeUp->wakeCount(), wakes) << "woken with nothing scheduled";
}

}  // namespace
