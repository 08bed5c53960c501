// The system clock's two readings, and the environment that makes a clock "the" clock.
#include "platform/Clock.h"

#include <time.h>

#include <gtest/gtest.h>

#include "platform/Environment.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "support/TestDoubles.h"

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

TEST(Environment, InstallsItselfAndRestoresThePreviousOne) {
    EXPECT_FALSE(platform::Environment::isInstalled());
    {
        testing_support::ManualEnvironment outer(1'000.0);
        EXPECT_EQ(&platform::Environment::current(), &outer.environment);
        EXPECT_DOUBLE_EQ(platform::now(), 1'000.0);
        {
            testing_support::ManualEnvironment inner(2'000.0);
            EXPECT_DOUBLE_EQ(platform::now(), 2'000.0);
            platform::beep();
            EXPECT_EQ(inner.beeper.count, 1);
            EXPECT_EQ(outer.beeper.count, 0);
        }
        EXPECT_EQ(&platform::Environment::current(), &outer.environment);
        outer.clock.advance(5);
        EXPECT_DOUBLE_EQ(platform::now(), 1'005.0);
    }
    EXPECT_FALSE(platform::Environment::isInstalled());
}

TEST(Environment, AlertPanelGoesToThePresenterAndIsModalWhileOpen) {
    testing_support::ManualEnvironment env;
    bool modalWhileOpen = false;
    env.panels.whileOpen(
        [&](const platform::AlertPanel&) { modalWhileOpen = env.runLoop().isModal(); });
    env.panels.answerNext(platform::kAlertOtherReturn);
    const int answer =
        platform::runAlertPanel("Chimora Warning", "<b>100%</b> %d", "OK", std::nullopt, "Delete");
    EXPECT_EQ(answer, platform::kAlertOtherReturn);
    EXPECT_TRUE(modalWhileOpen);
    EXPECT_FALSE(env.runLoop().isModal());
    ASSERT_EQ(env.panels.shown().size(), 1u);
    const platform::AlertPanel& shown = env.panels.shown()[0];
    EXPECT_EQ(shown.title, "Chimora Warning");
    EXPECT_EQ(shown.message, "<b>100%</b> %d");
    EXPECT_EQ(shown.defaultButton, "OK");
    EXPECT_EQ(shown.alternateButton, std::nullopt);
    EXPECT_EQ(shown.otherButton, "Delete");
}

}  // namespace
