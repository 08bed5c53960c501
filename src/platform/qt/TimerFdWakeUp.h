#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/RunLoop.h"

class QSocketNotifier;

// The real run loop's wake-up: one timerfd on CLOCK_BOOTTIME, armed with an absolute deadline
// (SystemClock::elapsed() reads the same clock, so a due time converts directly), watched by a
// QSocketNotifier. When it goes off the expiry is read (so the fd is quiet again) and the fire
// handler runs: the run loop's fireDueTimers, which the RunLoop installs itself when it takes
// the wake-up. While a panel is open the run loop disarms it, so a nested event loop is never
// woken for a timer that may not fire.
//
// Use with the real clock only:
//     platform::SystemClock clock;
//     platform::Environment environment(clock, platform::makeTimerFdWakeUp(), panels, beeper);
//
// Needs a QCoreApplication (or QApplication) and its event loop on this thread.

namespace platform {

class TimerFdWakeUp final : public WakeUp {
  public:
    TimerFdWakeUp();
    ~TimerFdWakeUp() override;
    TimerFdWakeUp(const TimerFdWakeUp&) = delete;
    TimerFdWakeUp& operator=(const TimerFdWakeUp&) = delete;

    void arm(double elapsedDeadline) override;
    void disarm() override;
    void setFireHandler(std::function<void()> fire) override;

    // How often the fd has woken the event loop; lets a test see that a nested loop is quiet.
    std::uint64_t wakeCount() const { return wakeCount_; }

  private:
    void onReadable();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> fire_;
    std::uint64_t wakeCount_ = 0;
};

// The wake-up for the application's Environment. Stops the program with a message if the
// kernel refuses a timerfd.
std::unique_ptr<WakeUp> makeTimerFdWakeUp();

}  // namespace platform
