// The environment that makes a clock, a run loop, panels and a beep "the" ones of the program.
#include "platform/Environment.h"

#include <optional>

#include <gtest/gtest.h>

#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "support/TestDoubles.h"

namespace {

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
