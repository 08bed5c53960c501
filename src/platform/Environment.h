#pragma once

#include <memory>
#include <vector>

#include "platform/ClockChange.h"

// The services that every part of the program reaches as "the" clock, run loop, panel and
// beep, like a toolkit's globals, but installed by whoever builds the program: the real
// application on Qt, or a test with a manual clock, scripted panels and a beep counter.
// Exactly one Environment is current at a time; it is installed by its constructor and
// removed by its destructor, and everything runs on the thread that made it.

namespace platform {

class Clock;
class RunLoop;
class WakeUp;
class PanelPresenter;
class Beeper;
class Notifier;
class LogoutInhibitor;

class Environment {
  public:
    // `wakeUp` may be null: then nothing wakes the run loop by itself, and the owner calls
    // RunLoop::fireDueTimers (tests on a manual clock do).
    Environment(Clock& clock, std::unique_ptr<WakeUp> wakeUp, PanelPresenter& panels,
                Beeper& beeper);
    ~Environment();
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

    // The installed environment. Calling it with none installed is a programming error and
    // stops the program.
    static Environment& current();
    static bool isInstalled();

    Clock& clock() const { return clock_; }
    RunLoop& runLoop() const { return *runLoop_; }
    PanelPresenter& panels() const { return panels_; }
    Beeper& beeper() const { return beeper_; }
    // Desktop notifications; none until the owner installs one (tests mostly do not).
    Notifier* notifier() const { return notifier_; }
    void setNotifier(Notifier* notifier) { notifier_ = notifier; }
    // What holds off the end of the session while the program asks it to; none until the
    // owner installs one.
    LogoutInhibitor* logoutInhibitor() const { return logoutInhibitor_; }
    void setLogoutInhibitor(LogoutInhibitor* inhibitor) { logoutInhibitor_ = inhibitor; }

    // What reports changes of the wall clock and the zone; none until the owner installs one
    // (the real application does; tests call clockChanged themselves).
    void setClockChangeSource(std::unique_ptr<ClockChangeSource> source);
    // The wall clock was set or the zone changed. On the next pass of the event loop with no
    // panel open (a zero-delay timer), the zone is read again and every observer called; any
    // number of changes before then make one delivery.
    void clockChanged();
    ClockChangeObservation observeClockChanges(std::function<void()> observer);

  private:
    Clock& clock_;
    std::unique_ptr<RunLoop> runLoop_;
    PanelPresenter& panels_;
    Beeper& beeper_;
    Notifier* notifier_ = nullptr;
    LogoutInhibitor* logoutInhibitor_ = nullptr;
    std::unique_ptr<ClockChangeSource> clockChangeSource_;
    std::vector<std::weak_ptr<const std::function<void()>>> clockChangeObservers_;
    bool clockChangePending_ = false;
    Environment* previous_;

    void deliverClockChange();
};

// The current wall-clock instant of the current environment's clock (seconds since 1970).
double now();

}  // namespace platform
