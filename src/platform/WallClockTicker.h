#pragma once

#include <functional>
#include <memory>

#include "platform/ClockChange.h"

// A repeating timer that keeps in step with the wall clock: it calls its action just after
// each whole second of now(), the second a clock showing seconds turns over, rather than every
// second from whenever it was started.
//
// Each tick is one one-shot Timer on the run loop, placed afresh from the clock's reading for
// the next whole second, so nothing accumulates and the ticks never drift off the second,
// and a wall clock that is set (stepped) has them back on its whole seconds from the tick
// after the step; reported as a change of the clock (observeClockChanges), at once. The
// one-shots go on the run loop the ticker was started on, which holds the pending one, and
// the one-shot holds the ticker: like a repeating Timer, a ticker nobody keeps runs until its
// run loop ends.
//
// Missed seconds (a modal panel, a suspend, a slow tick) collapse into one late tick, after
// which the ticks are on the whole seconds again.

namespace platform {

class RunLoop;
class Timer;

class WallClockTicker : public std::enable_shared_from_this<WallClockTicker> {
  public:
    using Action = std::function<void()>;

    // Starts a ticker on the current environment's run loop, following that environment's
    // changes of the clock. Its first tick comes on the first whole second at least
    // `firstAfter` seconds from now (a negative interval counts as 0).
    static std::shared_ptr<WallClockTicker> scheduledTicker(double firstAfter, Action action);

    // It never ticks again; its action is let go of once no call of it is running.
    void invalidate();
    // Whether it will tick again: not once invalidated, nor once its run loop has ended.
    bool isValid() const;

    // The wall-clock whole second (seconds since 1970) that the next tick is placed for.
    double fireDate() const { return aim_; }

  private:
    // Only scheduledTicker makes one: a ticker is always held by a shared_ptr.
    struct Key {};

  public:
    WallClockTicker(Key, RunLoop& runLoop, Action action);

  private:
    // Replaces the pending one-shot by one for `wallSecond`.
    void placeFor(double wallSecond);
    // Places the next tick on the next whole second of the clock's present reading, at once:
    // the wall clock was set, and the pending tick may lie off the second. The action is not
    // called.
    void realign();
    void fire();

    RunLoop& runLoop_;
    Action action_;
    bool valid_ = true;
    bool firing_ = false;
    double aim_ = 0.0;  // the whole second the pending one-shot is placed for
    // Held by the run loop; the one-shot holds this ticker, so a strong reference here would
    // be a cycle.
    std::weak_ptr<Timer> pending_;
    ClockChangeObservation clockChanges_;
};

}  // namespace platform
