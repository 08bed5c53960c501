// The system clock's two readings.
#include "platform/Clock.h"

#include <time.h>

#include <gtest/gtest.h>

namespace {

double read(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

TEST(SystemClock, ReadsTheWallClockAndTheClockThatCountsSuspend) {
    const platform::SystemClock clock;
    EXPECT_NEAR(clock.now(), read(CLOCK_REALTIME), 0.05);
    EXPECT_NEAR(clock.elapsed(), read(CLOCK_BOOTTIME), 0.05);
    // Fractions of a second are kept, and elapsed() does not go back.
    const double before = clock.elapsed();
    timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
    const double after = clock.elapsed();
    EXPECT_GE(after - before, 0.002);
    EXPECT_LT(after - before, 1.0);
}

}  // namespace
