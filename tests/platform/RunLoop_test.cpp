// The run loop on a manual clock: order of firing, modal silence, re-entrancy, passes, suspend.
#include "platform/RunLoop.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Environment.h"
#include "platform/Panels.h"
#include "platform/Timer.h"
#include "support/TestDoubles.h"

namespace {

using platform::Timer;
using testing_support::ManualEnvironment;

// Records each firing by name and at which elapsed instant.
struct FiringLog {
    std::vector<std::string> names;
    std::vector<double> instants;

    Timer::Action record(std::string name, const platform::Clock& clock) {
        return [this, name = std::move(name), &clock](Timer&) {
            names.push_back(name);
            instants.push_back(clock.elapsed());
        };
    }
};

TEST(RunLoop, FiresInDueOrderAndTiesInSchedulingOrder) {
    ManualEnvironment env;
    FiringLog log;
    const double start = env.clock.elapsed();
    struct Case {
        const char* name;
        double delay;
    };
    const Case cases[] = {{"a", 3}, {"b", 1}, {"c", 2}, {"d", 1}, {"e", 0}, {"f", 1}};
    std::vector<std::shared_ptr<Timer>> timers;
    for (const Case& c : cases) {
        timers.push_back(Timer::scheduledTimerWithTimeInterval(
            c.delay, log.record(c.name, env.clock), {}, false));
    }
    EXPECT_EQ(env.runLoop().scheduledCount(), 6u);
    env.advance(5);
    EXPECT_EQ(log.names, (std::vector<std::string>{"e", "b", "d", "f", "c", "a"}));
    // Each fired at its own instant, not at the end of the advance.
    EXPECT_EQ(log.instants,
              (std::vector<double>{start, start + 1, start + 1, start + 1, start + 2, start + 3}));
    EXPECT_EQ(env.runLoop().scheduledCount(), 0u);
}

TEST(RunLoop, NothingFiresWhileModalThenEachOnceInDueOrderAndRepeatKeepsGrid) {
    ManualEnvironment env;
    FiringLog log;
    const double start = env.clock.elapsed();
    auto first =
        Timer::scheduledTimerWithTimeInterval(1, log.record("once@1", env.clock), {}, false);
    auto repeating =
        Timer::scheduledTimerWithTimeInterval(1.5, log.record("repeat", env.clock), {}, true);
    auto second =
        Timer::scheduledTimerWithTimeInterval(2, log.record("once@2", env.clock), {}, false);

    env.runLoop().beginModal();
    env.runLoop().beginModal();  // nested panels
    env.advance(10);
    env.runLoop().fireDueTimers();
    env.runLoop().endModal();
    env.advance(0);
    EXPECT_TRUE(log.names.empty()) << "fired while a panel was still open";

    env.runLoop().endModal();
    EXPECT_TRUE(log.names.empty()) << "fired inside endModal";
    env.advance(0);  // the next pass of the event loop
    EXPECT_EQ(log.names, (std::vector<std::string>{"once@1", "repeat", "once@2"}));

    // The repeating timer's missed periods collapsed into that one firing; it goes on at the
    // first point of its grid after now (start + 7 * 1.5 = start + 10.5).
    ASSERT_TRUE(env.runLoop().nextDueTime());
    EXPECT_DOUBLE_EQ(*env.runLoop().nextDueTime(), start + 10.5);
    log.names.clear();
    log.instants.clear();
    env.advance(3);
    EXPECT_EQ(log.names, (std::vector<std::string>{"repeat", "repeat"}));
    EXPECT_EQ(log.instants, (std::vector<double>{start + 10.5, start + 12.0}));
}

// Records what the run loop asks of its wake-up.
class RecordingWakeUp final : public platform::WakeUp {
  public:
    void arm(double deadline) override { calls.push_back("arm " + std::to_string(deadline)); }
    void disarm() override { calls.push_back("disarm"); }
    std::vector<std::string> calls;
};

TEST(RunLoop, WakeUpIsDisarmedWhileModalAndArmedForWhatFellDueAfter) {
    platform::ManualClock clock(1'700'000'000.0, 100.0);
    testing_support::ScriptedPanels panels;
    testing_support::CountingBeeper beeper;
    auto owned = std::make_unique<RecordingWakeUp>();
    RecordingWakeUp& wakeUp = *owned;
    platform::Environment env(clock, std::move(owned), panels, beeper);
    int fired = 0;
    auto timer = Timer::scheduledTimerWithTimeInterval(5, [&](Timer&) { ++fired; }, {}, false);
    EXPECT_EQ(wakeUp.calls, (std::vector<std::string>{"arm " + std::to_string(105.0)}));

    wakeUp.calls.clear();
    env.runLoop().beginModal();
    clock.advance(10);
    // A timer scheduled while modal must not re-arm the wake-up either.
    auto later = Timer::scheduledTimerWithTimeInterval(1, [&](Timer&) { ++fired; }, {}, false);
    env.runLoop().fireDueTimers();
    EXPECT_EQ(wakeUp.calls, (std::vector<std::string>{"disarm"}));

    env.runLoop().endModal();
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(wakeUp.calls, (std::vector<std::string>{"disarm", "arm " + std::to_string(105.0)}));
    env.runLoop().fireDueTimers();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(wakeUp.calls.back(), "arm " + std::to_string(111.0));
}

TEST(RunLoop, CallbackThatOpensAPanelIsNotReenteredAndLaterTimersWait) {
    ManualEnvironment env;
    FiringLog log;
    const double start = env.clock.elapsed();
    int passesInsidePanel = 0;
    env.panels.whileOpen([&](const platform::AlertPanel&) {
        // A real panel runs a nested event loop in which the wake-up may go off.
        EXPECT_TRUE(env.runLoop().isModal());
        env.advance(5);
        env.runLoop().fireDueTimers();
        ++passesInsidePanel;
    });
    env.panels.answerNext(platform::kAlertAlternateReturn);
    int answer = 0;
    auto panelTimer = Timer::scheduledTimerWithTimeInterval(
        1,
        [&](Timer&) {
            log.names.push_back("panel");
            answer = platform::runAlertPanel("Chimora Reminder", "wake up", "OK", "Expire");
        },
        {}, false);
    auto during =
        Timer::scheduledTimerWithTimeInterval(2, log.record("during", env.clock), {}, false);
    auto repeating =
        Timer::scheduledTimerWithTimeInterval(1, log.record("repeat", env.clock), {}, true);

    env.advance(1.5);
    EXPECT_EQ(passesInsidePanel, 1);
    EXPECT_EQ(answer, platform::kAlertAlternateReturn);
    ASSERT_EQ(env.panels.shown().size(), 1u);
    EXPECT_EQ(env.panels.shown()[0].title, "Chimora Reminder");
    // "repeat" was due at the same instant as the panel timer, scheduled after it: it fires
    // once the panel has closed, in the same pass, and that firing stands for the periods it
    // missed meanwhile. "during" fell due while the panel was open: it fires once, after.
    EXPECT_EQ(log.names, (std::vector<std::string>{"panel", "repeat", "during"}));
    // It fired at start + 6, when the panel closed; its grid goes on at start + 7.
    EXPECT_DOUBLE_EQ(*env.runLoop().nextDueTime(), start + 7);
    EXPECT_FALSE(env.runLoop().isModal());
}

TEST(RunLoop, TimersScheduledDuringAPassWaitForTheNextPass) {
    ManualEnvironment env;
    int chained = 0;
    std::vector<std::shared_ptr<Timer>> keep;
    auto first = Timer::scheduledTimerWithTimeInterval(
        0,
        [&](Timer&) {
            keep.push_back(
                Timer::scheduledTimerWithTimeInterval(0, [&](Timer&) { ++chained; }, {}, false));
        },
        {}, false);
    env.runLoop().fireDueTimers();
    EXPECT_EQ(chained, 0);
    EXPECT_EQ(env.runLoop().scheduledCount(), 1u);
    env.runLoop().fireDueTimers();
    EXPECT_EQ(chained, 1);
}

TEST(RunLoop, ZeroOrNegativeRepeatIntervalDoesNotSpin) {
    for (const double interval : {0.0, -3.0, 1e-9}) {
        SCOPED_TRACE(interval);
        ManualEnvironment env;
        int fired = 0;
        auto timer =
            Timer::scheduledTimerWithTimeInterval(interval, [&](Timer&) { ++fired; }, {}, true);
        env.advance(1.0);
        // Due at once, then at the floor of one firing per 0.1 s.
        EXPECT_GE(fired, 10);
        EXPECT_LE(fired, 11);
    }
}

TEST(RunLoop, SuspendFiresWhatFellDueAtOnceAndRepeatResumesOnGrid) {
    ManualEnvironment env;
    FiringLog log;
    const double start = env.clock.elapsed();
    auto repeating =
        Timer::scheduledTimerWithTimeInterval(60, log.record("repeat", env.clock), {}, true);
    auto once = Timer::scheduledTimerWithTimeInterval(90, log.record("once", env.clock), {}, false);
    auto future =
        Timer::scheduledTimerWithTimeInterval(7200, log.record("future", env.clock), {}, false);
    env.jump(3630);  // the machine slept an hour
    EXPECT_EQ(log.names, (std::vector<std::string>{"repeat", "once"}));
    EXPECT_EQ(log.instants, (std::vector<double>{start + 3630, start + 3630}));
    EXPECT_DOUBLE_EQ(*env.runLoop().nextDueTime(), start + 3660);
    EXPECT_TRUE(future->isValid());
}

TEST(RunLoop, DestroyingTheRunLoopInvalidatesTimersAndBreaksReferenceCycles) {
    struct Owner {
        std::shared_ptr<Timer> timer;
    };
    std::weak_ptr<Owner> watch;
    std::shared_ptr<Timer> survivor;
    {
        ManualEnvironment env;
        auto owner = std::make_shared<Owner>();
        watch = owner;
        // The timer's action holds its owner, which holds the timer: a cycle.
        owner->timer = Timer::scheduledTimerWithTimeInterval(
            10, [owner](Timer&) { owner->timer.reset(); }, std::any(owner), true);
        survivor = owner->timer;
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(survivor->isValid());
    survivor->invalidate();  // still safe after the loop is gone
    EXPECT_FALSE(survivor->userInfo().has_value());
}

}  // namespace
