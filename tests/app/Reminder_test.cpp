#include "Reminder.h"
#include "support/TimeZoneGuard.h"

#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/RunLoop.h"
#include "platform/Timer.h"
#include "support/TestDoubles.h"

namespace {

using testing_support::TimeZoneGuard;

constexpr double kHour = 3600;
// Midnight UTC at the start of Monday 2026-01-05, and of Monday 2040-01-02 (past 2038).
constexpr double kMidnight = 1767571200.0;
constexpr double kMidnightAfter2038 = 2209075200.0;
// 00:00 UTC on 2026-03-29, 01:00 CET in Berlin: one hour before the clocks go forward.
constexpr double kBerlinSpringForwardMidnightUtc = 1774742400.0;
// Saturday evenings before a change night: 21:00 CET on 2026-03-28 and 21:00 CEST on
// 2026-10-24 in Berlin, 21:00 AEST on 2026-10-03 in Sydney (clocks go forward at 02:00).
constexpr double kBerlinSpringSaturdayEvening = 1774728000.0;
constexpr double kBerlinAutumnSaturdayEvening = 1792868400.0;
constexpr double kSydneySpringSaturdayEvening = 1791025200.0;
// 01:00 CEST on 2026-10-25 in Berlin, two hours before the clocks go back from 03:00 to 02:00.
constexpr double kBerlinFallBackOneAm = 1792882800.0;

// An action that counts its calls.
struct Counter {
    std::shared_ptr<int> calls = std::make_shared<int>(0);
    platform::Timer::Action action() const {
        return [calls = calls](platform::Timer&) { ++*calls; };
    }
    int count() const { return *calls; }
};

struct Time {
    int hr;
    int min;
    int sec;
    bool operator==(const Time&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Time& t) {
    return out << t.hr << ":" << t.min << ":" << t.sec;
}

Time remaining(const Reminder& reminder) {
    Time t{-1, -1, -1};
    reminder.remainingTime(t.hr, t.min, t.sec);
    return t;
}

// The seconds until the earliest timer of the run loop falls due, if any.
std::optional<double> delayOfNextTimer(testing_support::ManualEnvironment& env) {
    const auto due = env.runLoop().nextDueTime();
    if (!due) {
        return std::nullopt;
    }
    return *due - env.clock.elapsed();
}

std::shared_ptr<Reminder> makeRelative(int hr, int min, int sec, const Counter& counter,
                                       bool repeats = false) {
    auto reminder = std::make_shared<Reminder>();
    reminder->setReminder(
        hr, min, sec, counter.action(),
        ReminderSettings{.repeats = repeats, .relative = true, .sound = true, .alertPanel = true},
        "relative");
    return reminder;
}

std::shared_ptr<Reminder> makeAbsolute(int hr, int min, int sec, const Counter& counter) {
    auto reminder = std::make_shared<Reminder>();
    reminder->setReminder(hr, min, sec, counter.action(),
                          ReminderSettings{.sound = true, .alertPanel = true}, "absolute");
    return reminder;
}

// A reminder on a manual clock at 14:00:00 UTC.
class ReminderTest : public ::testing::Test {
  protected:
    TimeZoneGuard zone{"UTC"};
    testing_support::ManualEnvironment env{kMidnight + 14 * kHour};
    Counter counter;
};

TEST(ReminderNew, StartsEmptyAndNotPending) {
    const Reminder reminder;
    EXPECT_EQ(reminder.stringValue(), "");
    EXPECT_FALSE(reminder.getValid());
    EXPECT_FALSE(reminder.getRelative());
    EXPECT_FALSE(reminder.getRepeats());
    EXPECT_FALSE(reminder.shouldEmitSound());
    EXPECT_FALSE(reminder.shouldShowAlertPanel());
    EXPECT_EQ(remaining(reminder), (Time{0, 0, 0}));
}

TEST_F(ReminderTest, StoresItsSettingsAndItsOwnCopyOfTheMessage) {
    std::string message = "Call <b>home</b>";
    Reminder reminder;
    reminder.setReminder(0, 0, 5, counter.action(),
                         ReminderSettings{.repeats = true, .relative = true, .alertPanel = true},
                         message);
    message += " later";
    EXPECT_EQ(reminder.stringValue(), "Call <b>home</b>");
    EXPECT_TRUE(reminder.getRepeats());
    EXPECT_TRUE(reminder.getRelative());
    EXPECT_FALSE(reminder.shouldEmitSound());
    EXPECT_TRUE(reminder.shouldShowAlertPanel());

    std::string replacement = "Water the plants";
    reminder.setStringValue(replacement);
    replacement.clear();
    EXPECT_EQ(reminder.stringValue(), "Water the plants");

    // The flag setters store the flag alone; the timer stays as it was.
    reminder.setRelative(false);
    reminder.setRepeats(false);
    EXPECT_FALSE(reminder.getRelative());
    EXPECT_FALSE(reminder.getRepeats());
    EXPECT_TRUE(reminder.getValid());
    EXPECT_EQ(delayOfNextTimer(env), 5);
}

TEST(ReminderAbsolute, DelayUntilTheTimeOfDay) {
    struct Case {
        const char* name;
        const char* zone;
        double now;
        Time timeOfDay;
        double delay;
    };
    const Case cases[] = {
        {"later today", "UTC", kMidnight + 14 * kHour, {15, 30, 0}, 1.5 * kHour},
        {"now exactly: due at once", "UTC", kMidnight + 14 * kHour, {14, 0, 0}, 0},
        {"earlier: 12 hours on", "UTC", kMidnight + 14 * kHour, {8, 0, 0}, 6 * kHour},
        {"a second ago: 12 hours on, tomorrow", "UTC", kMidnight + 14 * kHour, {13, 59, 59}, 43199},
        {"still earlier after 12 hours: 24 hours on",
         "UTC",
         kMidnight + 21 * kHour,
         {8, 0, 0},
         11 * kHour},
        {"12 hours ago exactly: one step, no second", "UTC", kMidnight + 12 * kHour, {0, 0, 0}, 0},
        {"just after midnight, last second of the day", "UTC", kMidnight, {23, 59, 59}, 86399},
        // Due at the instant the clock turns to the time of day, whatever the fraction of now.
        {"half a second before it", "UTC", kMidnight + 14 * kHour - 0.5, {14, 0, 0}, 0.5},
        {"a moment before it", "UTC", kMidnight + 14 * kHour - 0.001, {14, 0, 0}, 0.001},
        {"0.3 s into the second before", "UTC", kMidnight + 14 * kHour + 0.3, {14, 0, 1}, 0.7},
        {"0.9 s into a second, the next one", "UTC", kMidnight + 14 * kHour + 0.9, {14, 0, 1}, 0.1},
        {"a minute on, from mid-second", "UTC", kMidnight + 14 * kHour + 0.25, {14, 1, 0}, 59.75},
        // The second the clock shows now is not past: due at once, not 12 hours on.
        {"within the second shown", "UTC", kMidnight + 14 * kHour + 0.75, {14, 0, 0}, 0},
        {"a second past, from mid-second: 12 hours on",
         "UTC",
         kMidnight + 14 * kHour + 1.2,
         {14, 0, 0},
         12 * kHour - 1.2},
        {"past January 2038", "UTC", kMidnightAfter2038 + 14 * kHour, {15, 30, 0}, 1.5 * kHour},
        {"local time zone", "Asia/Tokyo", kMidnight + 5 * kHour, {15, 30, 0}, 1.5 * kHour},
        // 01:00 CET; at 02:00 the clocks go forward to 03:00, so 03:30 is 1.5 hours away.
        {"across the spring change",
         "Europe/Berlin",
         kBerlinSpringForwardMidnightUtc,
         {3, 30, 0},
         1.5 * kHour},
        // Twelve hours on from 20:00 is 08:00 on the clock, though 11 or 13 hours pass.
        {"clocks go forward overnight: still 08:00 on the clock",
         "Europe/Berlin",
         kBerlinSpringSaturdayEvening,
         {8, 0, 0},
         10 * kHour},
        {"clocks go back overnight: still 08:00 on the clock",
         "Europe/Berlin",
         kBerlinAutumnSaturdayEvening,
         {8, 0, 0},
         12 * kHour},
        {"southern spring: still 08:00 on the clock",
         "Australia/Sydney",
         kSydneySpringSaturdayEvening,
         {8, 0, 0},
         10 * kHour},
        // 02:30 is skipped that night: due as the clocks jump from 02:00 to 03:00.
        {"the skipped hour: due at the jump",
         "Europe/Berlin",
         kBerlinSpringForwardMidnightUtc,
         {2, 30, 0},
         1 * kHour},
        // 02:30 comes twice that night: first in summer time, 1.5 hours after 01:00 CEST.
        {"the repeated hour: the first of the two",
         "Europe/Berlin",
         kBerlinFallBackOneAm,
         {2, 30, 0},
         1.5 * kHour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimeZoneGuard zone(c.zone);
        testing_support::ManualEnvironment env(c.now);
        std::vector<double> firedAt;
        auto reminder = std::make_shared<Reminder>();
        reminder->setReminder(
            c.timeOfDay.hr, c.timeOfDay.min, c.timeOfDay.sec,
            [&](platform::Timer&) { firedAt.push_back(env.clock.now()); },
            ReminderSettings{.sound = true, .alertPanel = true}, "absolute");
        EXPECT_TRUE(reminder->getValid());
        ASSERT_TRUE(delayOfNextTimer(env).has_value());
        // Instants near 2^31 s carry about a microsecond of rounding.
        EXPECT_NEAR(*delayOfNextTimer(env), c.delay, 1e-5);
        EXPECT_EQ(remaining(*reminder), c.timeOfDay);
        if (c.delay > 0) {
            env.advance(c.delay - std::min(c.delay / 2, 0.0005));
            EXPECT_TRUE(firedAt.empty()) << "early";
        }
        env.advance(c.delay);
        ASSERT_EQ(firedAt.size(), 1u);
        // It fell due with the clock at the typed time's exact instant, or at once.
        EXPECT_NEAR(firedAt[0], c.now + c.delay, 1e-5);
        EXPECT_FALSE(reminder->getValid());
    }
}

TEST_F(ReminderTest, AbsoluteReadsItsTimeOfDayPendingFiredAndCancelled) {
    const auto fired = makeAbsolute(8, 5, 9, counter);
    Counter other;
    const auto cancelled = makeAbsolute(8, 5, 9, other);
    EXPECT_EQ(remaining(*fired), (Time{8, 5, 9}));
    env.advance(kHour);
    EXPECT_EQ(remaining(*fired), (Time{8, 5, 9}));  // it does not count down

    cancelled->cancelReminder();
    EXPECT_FALSE(cancelled->getValid());
    EXPECT_EQ(remaining(*cancelled), (Time{8, 5, 9}));

    env.advance(6 * kHour + 5 * 60 + 9);  // 20:05:09 is due
    EXPECT_EQ(counter.count(), 1);
    EXPECT_EQ(other.count(), 0);
    EXPECT_FALSE(fired->getValid());
    EXPECT_EQ(remaining(*fired), (Time{8, 5, 9}));
}

TEST_F(ReminderTest, UnresolvableTimeOfDaySchedulesNothing) {
    // The editor never allows 25 hours; the reminder must not fall due at a made-up moment.
    const auto reminder = makeAbsolute(25, 0, 0, counter);
    EXPECT_FALSE(reminder->getValid());
    EXPECT_FALSE(env.runLoop().nextDueTime().has_value());
    EXPECT_EQ(remaining(*reminder), (Time{25, 0, 0}));
    env.advance(2 * 86400);
    EXPECT_EQ(counter.count(), 0);

    // Nor does a pending reminder set again to such a time keep its old timer.
    Counter first;
    const auto replaced = makeRelative(0, 0, 10, first);
    replaced->setReminder(-1, 0, 0, counter.action(),
                          ReminderSettings{.sound = true, .alertPanel = true}, "again");
    EXPECT_FALSE(replaced->getValid());
    env.advance(20);
    EXPECT_EQ(first.count(), 0);
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(ReminderTest, RelativeCountsDownInWholeSeconds) {
    const auto reminder = makeRelative(0, 1, 30, counter);
    EXPECT_EQ(delayOfNextTimer(env), 90);
    EXPECT_EQ(remaining(*reminder), (Time{0, 1, 30}));  // the clock has not moved
    env.advance(0.001);
    EXPECT_EQ(remaining(*reminder), (Time{0, 1, 29}));  // the fraction is dropped
    env.advance(89.0 - 0.001 + 0.25);
    EXPECT_EQ(remaining(*reminder), (Time{0, 0, 0}));  // less than a second left
    EXPECT_TRUE(reminder->getValid());
    EXPECT_EQ(counter.count(), 0);

    env.advance(0.75);
    EXPECT_EQ(counter.count(), 1);
    EXPECT_FALSE(reminder->getValid());
    EXPECT_EQ(remaining(*reminder), (Time{0, 0, 0}));
    env.advance(1000);
    EXPECT_EQ(counter.count(), 1);
}

TEST_F(ReminderTest, RelativeDoesNotTouchTheTimeOfDay) {
    Reminder reminder;
    reminder.setReminder(8, 5, 9, counter.action(),
                         ReminderSettings{.sound = true, .alertPanel = true}, "absolute");
    reminder.setReminder(0, 0, 30, counter.action(),
                         ReminderSettings{.relative = true, .sound = true, .alertPanel = true},
                         "relative");
    EXPECT_EQ(remaining(reminder), (Time{0, 0, 30}));
    // Switched back to reading as absolute, it still shows the time of day set first.
    reminder.setRelative(false);
    EXPECT_EQ(remaining(reminder), (Time{8, 5, 9}));
}

TEST_F(ReminderTest, RepeatingStartsAgainFromTheFullPeriod) {
    const auto reminder = makeRelative(0, 0, 10, counter, true);
    env.advance(10);
    EXPECT_EQ(counter.count(), 1);
    EXPECT_TRUE(reminder->getValid());
    EXPECT_EQ(remaining(*reminder), (Time{0, 0, 10}));
    env.advance(3);
    EXPECT_EQ(remaining(*reminder), (Time{0, 0, 7}));
    env.advance(27);
    EXPECT_EQ(counter.count(), 4);
    EXPECT_TRUE(reminder->getValid());
}

TEST_F(ReminderTest, CancelStopsThePendingTimerAndOtherwiseChangesNothing) {
    Reminder fresh;
    fresh.cancelReminder();
    EXPECT_FALSE(fresh.getValid());
    EXPECT_EQ(remaining(fresh), (Time{0, 0, 0}));

    const auto pending = makeRelative(0, 0, 10, counter, true);
    pending->cancelReminder();
    EXPECT_FALSE(pending->getValid());
    EXPECT_EQ(remaining(*pending), (Time{0, 0, 0}));
    pending->cancelReminder();
    EXPECT_FALSE(pending->getValid());

    Counter oneShot;
    const auto fired = makeRelative(0, 0, 5, oneShot);
    env.advance(5);
    EXPECT_EQ(oneShot.count(), 1);
    fired->cancelReminder();
    fired->cancelReminder();
    EXPECT_FALSE(fired->getValid());
    EXPECT_EQ(remaining(*fired), (Time{0, 0, 0}));

    env.advance(100);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(oneShot.count(), 1);
}

TEST_F(ReminderTest, SettingAgainReplacesTheTimer) {
    Counter second;
    const auto reminder = makeRelative(0, 0, 10, counter, true);
    env.advance(4);
    reminder->setReminder(0, 0, 20, second.action(), ReminderSettings{.relative = true}, "second");
    EXPECT_TRUE(reminder->getValid());
    EXPECT_EQ(remaining(*reminder), (Time{0, 0, 20}));
    env.advance(100);
    EXPECT_EQ(counter.count(), 0);
    EXPECT_EQ(second.count(), 1);

    // An expired reminder set again is pending again.
    reminder->setReminder(0, 0, 5, second.action(), ReminderSettings{.relative = true}, "third");
    EXPECT_TRUE(reminder->getValid());
    env.advance(5);
    EXPECT_EQ(second.count(), 2);
}

TEST_F(ReminderTest, TimerCarriesTheReminderBack) {
    auto reminder = std::make_shared<Reminder>();
    std::vector<std::shared_ptr<Reminder>> carried;
    reminder->setReminder(
        0, 0, 1,
        [&carried](platform::Timer& timer) { carried.push_back(Reminder::fromTimer(timer)); },
        ReminderSettings{.repeats = true, .relative = true}, "mine");
    env.advance(2);
    ASSERT_EQ(carried.size(), 2u);
    EXPECT_EQ(carried[0], reminder);
    EXPECT_EQ(carried[1], reminder);

    // A timer that carries something else leads to no reminder.
    const auto foreign = platform::Timer::scheduledTimerWithTimeInterval(
        1, [](platform::Timer&) {}, std::any(42), false);
    EXPECT_EQ(Reminder::fromTimer(*foreign), nullptr);
    foreign->invalidate();
}

TEST_F(ReminderTest, DestroyingTheReminderStopsItsTimer) {
    auto reminder = makeRelative(0, 0, 10, counter, true);
    reminder.reset();
    env.advance(100);
    EXPECT_EQ(counter.count(), 0);
}

TEST_F(ReminderTest, DeletedInsideItsOwnCallback) {
    // The owner lets go of the reminder from inside the reminder's own callback: once with the
    // callback holding it (as the controller does), once without.
    for (const bool holdsIt : {true, false}) {
        SCOPED_TRACE(holdsIt ? "callback holds the reminder" : "callback holds nothing");
        std::vector<std::shared_ptr<Reminder>> list{std::make_shared<Reminder>()};
        std::weak_ptr<Reminder> watch = list.front();
        int calls = 0;
        std::string seenAfterDelete;
        list.front()->setReminder(
            0, 0, 10,
            [&](platform::Timer& timer) {
                ++calls;
                const std::shared_ptr<Reminder> self =
                    holdsIt ? Reminder::fromTimer(timer) : nullptr;
                list.clear();
                if (self) {
                    seenAfterDelete = self->stringValue();
                }
            },
            ReminderSettings{.repeats = true, .relative = true, .sound = true, .alertPanel = true},
            "delete me");
        env.advance(10);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(list.empty());
        EXPECT_TRUE(watch.expired());
        EXPECT_EQ(seenAfterDelete, holdsIt ? "delete me" : "");
        env.advance(100);
        EXPECT_EQ(calls, 1);  // the repeating timer died with its reminder
    }
}

TEST_F(ReminderTest, SetAgainInsideItsOwnCallback) {
    auto reminder = std::make_shared<Reminder>();
    int calls = 0;
    std::weak_ptr<Reminder> weak = reminder;
    platform::Timer::Action action = [&](platform::Timer&) {
        ++calls;
        if (calls == 1) {
            weak.lock()->setReminder(0, 0, 3, action, ReminderSettings{.relative = true}, "again");
        }
    };
    reminder->setReminder(0, 0, 10, action, ReminderSettings{.repeats = true, .relative = true},
                          "first");
    env.advance(10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(remaining(*reminder), (Time{0, 0, 3}));
    env.advance(20);
    EXPECT_EQ(calls, 2);  // the new one-shot fired; the old repeating timer never again
    EXPECT_FALSE(reminder->getValid());
}

TEST(ReminderConversion, SplittingAndJoining) {
    struct Case {
        int total;
        Time time;
    };
    const Case cases[] = {
        {0, {0, 0, 0}},
        {59, {0, 0, 59}},
        {60, {0, 1, 0}},
        {3661, {1, 1, 1}},
        {86399, {23, 59, 59}},
        {25 * 3600 + 60 + 1, {25, 1, 1}},  // hours are not wrapped at 24
        {-3661, {-1, -1, -1}},             // division truncates toward zero
        {INT_MAX, {596523, 14, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        Time split{-9, -9, -9};
        Reminder::convertSecondsToTime(c.total, split.hr, split.min, split.sec);
        EXPECT_EQ(split, c.time);
        EXPECT_EQ(Reminder::convertTimeToSeconds(c.time.hr, c.time.min, c.time.sec), c.total);
    }
    Time split{};
    Reminder::convertSecondsToTime(INT_MIN, split.hr, split.min, split.sec);
    EXPECT_EQ(split, (Time{-596523, -14, -8}));
}

TEST(ReminderConversion, JoiningWrapsAroundIn32Bits) {
    // Beyond the editor's ranges the sum wraps as 32-bit two's-complement arithmetic does,
    // without undefined behaviour.
    EXPECT_EQ(Reminder::convertTimeToSeconds(INT_MAX, 0, 0), -3600);
    EXPECT_EQ(Reminder::convertTimeToSeconds(596524, 0, 0), -2147480896);
    EXPECT_EQ(Reminder::convertTimeToSeconds(0, 0, INT_MAX), INT_MAX);
    EXPECT_EQ(Reminder::convertTimeToSeconds(INT_MIN, INT_MIN, INT_MIN), INT_MIN);
}

}  // namespace
