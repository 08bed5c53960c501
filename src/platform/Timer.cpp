#include "platform/Timer.h"

#include <cmath>

#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "platform/RunLoop.h"

namespace platform {

namespace {

// A repeating timer never repeats faster than this (also when asked for 0 or less): at most
// ten firings a second, so a zero interval cannot keep the event loop busy.
constexpr double kMinimumRepeatInterval = 0.1;

}  // namespace

std::shared_ptr<Timer> Timer::scheduledTimerWithTimeInterval(double seconds, Action action,
                                                             std::any userInfo, bool repeats) {
    RunLoop* const current = RunLoop::current();
    if (current == nullptr) {
        fatal("no run loop is installed (no platform environment)");
    }
    return scheduledTimer(*current, seconds, std::move(action), std::move(userInfo), repeats);
}

std::shared_ptr<Timer> Timer::scheduledTimer(RunLoop& runLoop, double seconds, Action action,
                                             std::any userInfo, bool repeats) {
    const double delay = seconds > 0.0 ? seconds : 0.0;  // also catches NaN
    double interval = delay;
    if (repeats && !(interval >= kMinimumRepeatInterval)) {
        interval = kMinimumRepeatInterval;
    }
    const double due = runLoop.clock().elapsed() + delay;
    auto timer = std::make_shared<Timer>(runLoop, interval, std::move(action), std::move(userInfo),
                                         repeats, due);
    runLoop.schedule(timer);
    return timer;
}

Timer::Timer(RunLoop& runLoop, double interval, Action action, std::any userInfo, bool repeats,
             double due)
    : runLoop_(runLoop),
      interval_(interval),
      action_(std::move(action)),
      userInfo_(std::move(userInfo)),
      repeats_(repeats),
      due_(due),
      gridOrigin_(due) {}

void Timer::invalidate() {
    if (!valid_) {
        return;
    }
    markInvalid();
    // Holds the run loop's reference until the end, in case it was the last one.
    const std::shared_ptr<Timer> keepAlive = runLoop_.unschedule(*this);
    if (!firing_) {
        releasePayload();
    }
    // Otherwise the run loop lets go of the payload once the running action returns.
}

bool Timer::advancePast(double now) {
    if (!repeats_) {
        // A one-shot timer is invalid from the moment it fires; it keeps its payload until its
        // action has returned.
        markInvalid();
        return false;
    }
    // The first grid point after now: periods missed (modal panel, suspend, a slow pass)
    // collapse into this one firing.
    unsigned long long next = period_ + 1;
    const double behind = (now - gridOrigin_) / interval_;
    if (behind >= static_cast<double>(next)) {
        next = static_cast<unsigned long long>(std::floor(behind)) + 1;
    }
    // The division may round either way; settle on the exact first point after now.
    while (gridPoint(next) <= now) {
        ++next;
    }
    while (next > period_ + 1 && gridPoint(next - 1) > now) {
        --next;
    }
    period_ = next;
    due_ = gridPoint(next);
    return true;
}

double Timer::gridPoint(unsigned long long period) const {
    return gridOrigin_ + static_cast<double>(period) * interval_;
}

void Timer::runAction() {
    firing_ = true;
    struct FiringGuard {
        Timer& timer;
        ~FiringGuard() {
            timer.firing_ = false;
            if (!timer.valid_) {
                timer.releasePayload();
            }
        }
    } firingGuard{*this};
    if (action_) {
        action_(*this);
    }
}

void Timer::markInvalid() {
    const Clock& clock = runLoop_.clock();
    lastFireDate_ = clock.now() + (due_ - clock.elapsed());
    valid_ = false;
}

void Timer::releasePayload() {
    // Moved out first: destroying them may run code that looks at this timer again.
    Action action;
    action.swap(action_);
    std::any userInfo;
    userInfo.swap(userInfo_);
}

void Timer::setFireDate(double wallInstant) {
    if (!valid_ || !std::isfinite(wallInstant)) {
        return;
    }
    const Clock& clock = runLoop_.clock();
    due_ = clock.elapsed() + (wallInstant - clock.now());
    gridOrigin_ = due_;
    period_ = 0;
    runLoop_.reschedule(*this);
}

double Timer::timeIntervalSinceNow() const {
    if (valid_) {
        return due_ - runLoop_.clock().elapsed();
    }
    // An invalid timer may have outlived its run loop; ask the current one's clock, if any.
    const RunLoop* const current = RunLoop::current();
    return current ? lastFireDate_ - current->clock().now() : 0.0;
}

}  // namespace platform
