#include "support/TestDoubles.h"

#include <algorithm>

namespace testing_support {

int ScriptedPanels::runAlertPanel(const platform::AlertPanel& panel) {
    shown_.push_back(panel);
    if (hook_) {
        hook_(panel);
    }
    if (answers_.empty()) {
        return platform::kAlertDefaultReturn;
    }
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

ManualEnvironment::ManualEnvironment(double wallStart)
    : clock(wallStart), environment(clock, nullptr, panels, beeper) {}

void ManualEnvironment::advance(double seconds) {
    const double target = clock.elapsed() + seconds;
    // Each call of fireDueTimers is one pass of the event loop. A pass leaves what was
    // scheduled during it for the next pass, so at one instant there may be several; a chain
    // of timers that keeps scheduling due timers would never end, hence the bound.
    constexpr int kMaxPassesAtOneInstant = 1000;
    int passesHere = 0;
    double instant = clock.elapsed();
    while (!runLoop().isModal()) {
        const auto next = runLoop().nextDueTime();
        // A callback may have moved the clock past the target (a panel's hook does).
        if (!next || *next > std::max(target, clock.elapsed())) {
            break;
        }
        if (*next > clock.elapsed()) {
            clock.advanceElapsedTo(*next);
        }
        if (clock.elapsed() != instant) {
            instant = clock.elapsed();
            passesHere = 0;
        }
        if (++passesHere > kMaxPassesAtOneInstant) {
            break;
        }
        runLoop().fireDueTimers();
    }
    if (clock.elapsed() < target) {
        clock.advanceElapsedTo(target);
    }
}

void ManualEnvironment::jump(double seconds) {
    clock.advance(seconds);
    runLoop().fireDueTimers();
}

}  // namespace testing_support

namespace testing_support {

void ManualEnvironment::stepWallClock(double seconds) {
    clock.setNow(clock.now() + seconds);
    sendClockChange();
}

void ManualEnvironment::sendClockChange() {
    environment.clockChanged();
    advance(0);
}

}  // namespace testing_support
