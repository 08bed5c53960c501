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

// Each reading lies between two readings of the system's clock taken just before and after
// it, however long the machine keeps the test waiting in between. A double keeps a clock's
// reading to well under a microsecond.
constexpr double kRounding = 1e-6;

TEST(SystemClock, ReadsTheWallClockAndTheClockThatCountsSuspend) {
    const platform::SystemClock clock;
    const struct {
        const char* name;
        clockid_t id;
        double (platform::SystemClock::*reading)() const;
    } cases[] = {{"now", CLOCK_REALTIME, &platform::SystemClock::now},
                 {"elapsed", CLOCK_BOOTTIME, &platform::SystemClock::elapsed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double earliest = read(c.id);
        const double value = (clock.*c.reading)();
        const double latest = read(c.id);
        EXPECT_GE(value, earliest - kRounding);
        EXPECT_LE(value, latest + kRounding);
    }
    // Fractions of a second are kept, and elapsed() does not go back.
    const double earliest = read(CLOCK_BOOTTIME);
    const double before = clock.elapsed();
    timespec pause{0, 2'000'000};
    nanosleep(&pause, nullptr);
    const double after = clock.elapsed();
    const double latest = read(CLOCK_BOOTTIME);
    EXPECT_GE(after - before, 0.002 - kRounding);
    EXPECT_LE(after - before, latest - earliest + kRounding);
}

}  // namespace
