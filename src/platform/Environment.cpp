#include "platform/Environment.h"

#include <cstdlib>

#include "platform/Clock.h"
#include "platform/DateFormat.h"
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
    RunLoop::setCurrent(runLoop_.get());
}

Environment::~Environment() {
    // Nothing reports a change of the clock any more; then the run loop goes, while this
    // environment is still current: invalidating its timers lets go of their actions, whose
    // captured objects may still ask for the time.
    setClockChangeSource(nullptr);
    runLoop_.reset();
    if (currentEnvironment == this) {
        currentEnvironment = previous_;
        RunLoop::setCurrent(previous_ ? previous_->runLoop_.get() : nullptr);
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

void Environment::setClockChangeSource(std::unique_ptr<ClockChangeSource> source) {
    if (clockChangeSource_) {
        clockChangeSource_->setChangeHandler(nullptr);
    }
    clockChangeSource_ = std::move(source);
    if (clockChangeSource_) {
        clockChangeSource_->setChangeHandler([this] { clockChanged(); });
    }
}

void Environment::clockChanged() {
    if (clockChangePending_) {
        return;
    }
    clockChangePending_ = true;
    // A pass of its own waits while a panel is open and for the end of a running action, as a
    // reminder's timer would.
    runLoop_->performOnNextPass([this] { deliverClockChange(); });
}

void Environment::deliverClockChange() {
    clockChangePending_ = false;
    rereadTimeZone();
    // Observers may begin or end observing while they are told: those told are the ones there
    // now, and one that ended meanwhile is not called.
    std::erase_if(clockChangeObservers_, [](const auto& observer) { return observer.expired(); });
    const auto observers = clockChangeObservers_;
    for (const auto& weak : observers) {
        if (const ClockChangeObservation observer = weak.lock()) {
            (*observer)();
        }
    }
}

ClockChangeObservation Environment::observeClockChanges(std::function<void()> observer) {
    auto observation = std::make_shared<const std::function<void()>>(std::move(observer));
    clockChangeObservers_.push_back(observation);
    return observation;
}

ClockChangeObservation observeClockChanges(std::function<void()> observer) {
    return Environment::current().observeClockChanges(std::move(observer));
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
