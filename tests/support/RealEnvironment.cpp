/*
 * Puts the system clock and a timerfd wake-up into one environment, and runs the Qt event loop for
 * tests that wait on them.
 */
#include "support/RealEnvironment.h"

#include <memory>

#include <QEventLoop>
#include <QTimer>

namespace testing_support {

namespace {

std::unique_ptr<platform::WakeUp> timerFdWakeUp(platform::TimerFdWakeUp*& made) {
    auto wakeUp = std::make_unique<platform::TimerFdWakeUp>();
    made = wakeUp.get();
    return wakeUp;
}

}  // namespace

RealEnvironment::RealEnvironment() : RealEnvironment(panels) {}

// wakeUp is declared before environment, so its nullptr default is already in place when
// timerFdWakeUp() fills it in.
RealEnvironment::RealEnvironment(platform::PanelPresenter& presenter)
    : environment(clock, timerFdWakeUp(wakeUp), presenter, beeper) {}

void runEventLoopUntil(const std::function<bool()>& done, int limitMs) {
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    poll.start(1);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    // A condition that already holds returns without running the loop.
    if (!done()) {
        loop.exec();
    }
}

}  // namespace testing_support
