#pragma once

#include <functional>

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Panels.h"
#include "platform/qt/TimerFdWakeUp.h"
#include "support/TestDoubles.h"

// The real clock and the real timerfd wake-up on the Qt event loop, for tests of the platform on
// the real toolkit: time passes on its own, and timers fire only while the event loop runs.

namespace testing_support {

// A current environment on the system clock and a timerfd wake-up, with a counted beep and the
// scripted panels, or the presenter the test gives (which must outlive it).
class RealEnvironment {
  public:
    RealEnvironment();
    explicit RealEnvironment(platform::PanelPresenter& panels);

    platform::SystemClock clock;
    ScriptedPanels panels;  // answers only when no other presenter was given
    CountingBeeper beeper;
    platform::TimerFdWakeUp* wakeUp = nullptr;  // owned by the environment's run loop
    platform::Environment environment;
};

// Runs the Qt event loop until `done` answers true or `limitMs` milliseconds have passed.
void runEventLoopUntil(const std::function<bool()>& done, int limitMs);

}  // namespace testing_support
