#include "support/TestDoubles.h"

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
    for (;;) {
        const auto next = runLoop().nextDueTime();
        if (!next || *next > target) {
            break;
        }
        if (*next > clock.elapsed()) {
            clock.advanceElapsedTo(*next);
        }
        runLoop().fireDueTimers();
        // A due timer that cannot fire now (modal) would stop time here; leave it to the caller.
        if (runLoop().isModal()) {
            break;
        }
        const auto after = runLoop().nextDueTime();
        if (after && *after <= clock.elapsed()) {
            // Still due: every timer due now has had its turn once.
            break;
        }
    }
    clock.advanceElapsedTo(target);
    runLoop().fireDueTimers();
}

void ManualEnvironment::jump(double seconds) {
    clock.advance(seconds);
    runLoop().fireDueTimers();
}

}  // namespace testing_support
