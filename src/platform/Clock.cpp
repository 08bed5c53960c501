#include "platform/Clock.h"

#include <time.h>

namespace platform {

namespace {

double readClock(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

}  // namespace

double SystemClock::now() const {
    return readClock(CLOCK_REALTIME);
}

// CLOCK_BOOTTIME keeps counting across a suspend, unlike CLOCK_MONOTONIC.
double SystemClock::elapsed() const {
    return readClock(CLOCK_BOOTTIME);
}

}  // namespace platform
