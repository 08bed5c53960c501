#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>

// A timer on a run loop (the current one unless one is named): it calls its action once after
// its interval, or again every interval until invalidated. The run loop holds a scheduled
// timer; whoever keeps the returned pointer may ask it when it fires and what it carries, and
// may invalidate it at any time, also from inside its own action and more than once.

namespace platform {

class RunLoop;

class Timer {
  public:
    using Action = std::function<void(Timer&)>;

    // Creates a timer on the current environment's run loop, first due `seconds` from now
    // (a negative or zero interval: due at once). A repeating timer stays on its grid: each
    // due time is the previous one plus the interval, however late the previous firing was.
    static std::shared_ptr<Timer> scheduledTimerWithTimeInterval(double seconds, Action action,
                                                                 std::any userInfo, bool repeats);
    // The same on `runLoop`.
    static std::shared_ptr<Timer> scheduledTimer(RunLoop& runLoop, double seconds, Action action,
                                                 std::any userInfo, bool repeats);

    // It never fires again. The action and the user info are let go of once no call of the
    // action is running.
    void invalidate();
    bool isValid() const { return valid_; }

    // Moves the next firing to `wallInstant` on the wall clock (seconds since 1970), as the
    // clock reads now; an instant already past is due at once, before anything due later. A
    // repeating timer's grid starts again there. Does nothing to an invalid timer.
    void setFireDate(double wallInstant);
    // Seconds from now until it next fires; once invalid, until the instant it was last due on
    // the wall clock, so negative once past.
    double timeIntervalSinceNow() const;
    const std::any& userInfo() const { return userInfo_; }

    Timer(RunLoop& runLoop, double interval, Action action, std::any userInfo, bool repeats,
          double due);

  private:
    friend class RunLoop;

    static constexpr std::size_t kNotScheduled = static_cast<std::size_t>(-1);

    // What the run loop does when the timer's due time has come. A repeating timer moves to its
    // first grid point after `now` (the run loop clock's elapsed() scale) and answers true: it
    // stays scheduled. A one-shot timer becomes invalid and answers false.
    bool advancePast(double now);
    // Calls the action once; lets go of the payload afterwards if the timer is invalid by then.
    void runAction();
    double gridPoint(unsigned long long period) const;
    // Stops it firing and remembers its last fire date; the action and user info stay.
    void markInvalid();
    // Lets go of the action and the user info (they may hold the last reference to anything).
    void releasePayload();

    RunLoop& runLoop_;
    double interval_;
    Action action_;
    std::any userInfo_;
    bool repeats_;
    bool valid_ = true;
    bool firing_ = false;
    double due_;  // on the run loop clock's elapsed() scale
    // The run loop's own bookkeeping: its place in the queue.
    unsigned long long sequence_ = 0;  // ties between equal due times keep scheduling order
    std::size_t heapIndex_ = kNotScheduled;
    // A repeating timer's due times are gridOrigin_ + n * interval_, computed afresh for each
    // n rather than summed, so rounding never accumulates.
    double gridOrigin_;
    unsigned long long period_ = 0;
    double lastFireDate_ = 0.0;  // wall clock; when it was last due, once invalid
};

}  // namespace platform
