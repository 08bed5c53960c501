#include "platform/WallClockTicker.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/RunLoop.h"
#include "platform/Timer.h"

namespace platform {

std::shared_ptr<WallClockTicker> WallClockTicker::scheduledTicker(double firstAfter,
                                                                  Action action) {
    Environment& environment = Environment::current();
    RunLoop& runLoop = environment.runLoop();
    auto ticker = std::make_shared<WallClockTicker>(Key{}, runLoop, std::move(action));
    const double after = firstAfter > 0.0 ? firstAfter : 0.0;  // also catches NaN
    ticker->placeFor(std::ceil(runLoop.clock().now() + after));
    // Weak: the ticker holds its observation.
    ticker->clockChanges_ =
        environment.observeClockChanges([weak = std::weak_ptr<WallClockTicker>(ticker)] {
            if (const std::shared_ptr<WallClockTicker> ticker = weak.lock()) {
                ticker->realign();
            }
        });
    return ticker;
}

WallClockTicker::WallClockTicker(Key, RunLoop& runLoop, Action action)
    : runLoop_(runLoop), action_(std::move(action)) {}

void WallClockTicker::invalidate() {
    if (!valid_) {
        return;
    }
    valid_ = false;
    // The pending one-shot may hold the last reference to this ticker.
    const std::shared_ptr<WallClockTicker> keepAlive = shared_from_this();
    clockChanges_.reset();
    if (const std::shared_ptr<Timer> pending = pending_.lock()) {
        pending->invalidate();
    }
    if (!firing_) {
        Action released;
        released.swap(action_);
    }
}

bool WallClockTicker::isValid() const {
    if (!valid_) {
        return false;
    }
    if (firing_) {
        return true;
    }
    // An ended run loop has invalidated the pending one-shot, or let go of it.
    const std::shared_ptr<Timer> pending = pending_.lock();
    return pending && pending->isValid();
}

void WallClockTicker::realign() {
    if (isValid()) {
        placeFor(std::floor(runLoop_.clock().now()) + 1.0);
    }
}

void WallClockTicker::placeFor(double wallSecond) {
    // The pending one-shot may hold the last reference to this ticker.
    const std::shared_ptr<WallClockTicker> self = shared_from_this();
    if (const std::shared_ptr<Timer> pending = pending_.lock()) {
        pending->invalidate();
    }
    aim_ = wallSecond;
    // Converted to a delay on the elapsed time that timers count; the wall clock is read before
    // the timer reads the elapsed time, so the tick lands on the second or just after it.
    pending_ = Timer::scheduledTimer(
        runLoop_, wallSecond - runLoop_.clock().now(), [self](Timer&) { self->fire(); }, {}, false);
}

void WallClockTicker::fire() {
    if (!valid_) {
        return;
    }
    if (std::floor(runLoop_.clock().now()) + 1.0 == aim_) {
        // Woken within the second before the one it was placed for: rounding between the two
        // clocks, or a wall clock set back by less than was left. What shows is still right;
        // wait for that second.
        placeFor(aim_);
        return;
    }
    firing_ = true;
    action_();
    firing_ = false;
    if (!valid_) {
        Action released;
        released.swap(action_);
        return;
    }
    // Placed from a reading taken after the action, so a tick that took longer than what was
    // left of its second collapses the seconds it missed instead of ticking off the second.
    placeFor(std::floor(runLoop_.clock().now()) + 1.0);
}

}  // namespace platform
