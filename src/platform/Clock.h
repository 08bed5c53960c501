#pragma once

// Where the time comes from. `now()` is the wall clock (seconds since 1970, with fraction),
// used for what the user reads: the clock fields and a time of day. `elapsed()` counts seconds
// from an arbitrary origin and keeps counting while the machine is suspended (CLOCK_BOOTTIME);
// timers are scheduled on it, so a reminder due during a suspend fires at once on resume.
//
// Tests hand a ManualClock to the run loop and move it by hand.

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual double elapsed() const = 0;
};

// The machine's clocks: CLOCK_REALTIME and CLOCK_BOOTTIME.
class SystemClock final : public Clock {
  public:
    double now() const override;
    double elapsed() const override;
};

// A clock that stands still until told to move. Both readings move together, as they do
// across a suspend; `setNow` alone changes the wall clock, as a user setting the time would.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(double wallStart = 1'700'000'000.0, double elapsedStart = 1000.0)
        : wall_(wallStart), elapsed_(elapsedStart) {}

    double now() const override { return wall_; }
    double elapsed() const override { return elapsed_; }

    // Moves both readings on by `seconds`; returns the new wall-clock time.
    double advance(double seconds) {
        wall_ += seconds;
        elapsed_ += seconds;
        return wall_;
    }
    // Moves both readings so that elapsed() becomes `elapsedTarget`.
    // Lands exactly on the target, so a test that steps to a due time is at that time.
    void advanceElapsedTo(double elapsedTarget) {
        wall_ += elapsedTarget - elapsed_;
        elapsed_ = elapsedTarget;
    }
    void setNow(double wall) { wall_ = wall; }

  private:
    double wall_;
    double elapsed_;
};

}  // namespace platform
