#pragma once

#include <functional>
#include <memory>

// "The wall clock or the time zone changed": the one event through which the program learns
// that the wall clock was set (an NTP step after a resume, the user setting the time) or that
// the local time zone is another (the desktop replaced the zone file, or the tzdata package
// did). Elapsed time is not affected, so timers on it keep counting; what belongs to the wall
// clock (the clock fields, a time of day) is worked out again.
//
// The environment delivers it on a pass of the event loop of its own, never inside a timer's
// action or while a panel is open: after reading the zone again, it calls every observer.

namespace platform {

// What reports the changes: on Qt a CLOCK_REALTIME timerfd that the kernel cancels when the
// clock is set, and an inotify watch on the directory of the zone file (ClockChangeWatch).
// Tests send the event themselves (Environment::clockChanged).
class ClockChangeSource {
  public:
    virtual ~ClockChangeSource() = default;
    // Called once by the environment that takes this source, with what to call on each change.
    virtual void setChangeHandler(std::function<void()> changed) = 0;
};

// Observing lasts as long as the handle: let go of it, and the observer is called no more.
using ClockChangeObservation = std::shared_ptr<const std::function<void()>>;

// Calls `observer` after each change of the wall clock or the zone, on the current
// environment; observers are called in the order they began observing.
[[nodiscard]] ClockChangeObservation observeClockChanges(std::function<void()> observer);

}  // namespace platform
