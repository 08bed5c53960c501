#include "platform/Environment.h"

#include <cstdlib>

#include "platform/Clock.h"
#include "platform/Fatal.h"
#include "platform/RunLoop.h"

namespace platform {

namespace {

// The installed environment; each one remembers the one it replaced.
Environment* currentEnvironment = nullptr;

}  // namespace

Environment::Environment(Clock& clock, std::unique_ptr<WakeUp> wakeUp, PanelPresenter& panels,
                         Beeper& beeper)
    : clock_(clock),
      runLoop_(std::make_unique<RunLoop>(clock, std::move(wakeUp))),
      panels_(panels),
      beeper_(beeper),
      previous_(currentEnvironment) {
    currentEnvironment = this;
}

Environment::~Environment() {
    // The run loop goes first, while this environment is still current: invalidating its
    // timers lets go of their actions, whose captured objects may still ask for the time.
    runLoop_.reset();
    if (currentEnvironment == this) {
        currentEnvironment = previous_;
        return;
    }
    // Destroyed out of order: unlink it from the chain so nothing points at it.
    for (Environment* e = currentEnvironment; e != nullptr; e = e->previous_) {
        if (e->previous_ == this) {
            e->previous_ = previous_;
            break;
        }
    }
}

Environment& Environment::current() {
    if (currentEnvironment == nullptr) {
        fatal("no platform environment is installed");
    }
    return *currentEnvironment;
}

bool Environment::isInstalled() {
    return currentEnvironment != nullptr;
}

double now() {
    return Environment::current().clock().now();
}

}  // namespace platform
