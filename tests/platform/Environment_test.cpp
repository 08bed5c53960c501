// The environment that makes a clock, a run loop, panels and a beep "the" ones of the program.
#include "platform/Environment.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/DateFormat.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"
#include "support/ScratchZoneFile.h"
#include "support/TestDoubles.h"

namespace {

TEST(Environment, InstallsItselfAndRestoresThePreviousOne) {
    EXPECT_FALSE(platform::Environment::isInstalled());
    {
        testing_support::ManualEnvironment outer(1'000.0);
        EXPECT_EQ(&platform::Environment::current(), &outer.environment);
        EXPECT_EQ(platform::RunLoop::current(), &outer.runLoop());
        EXPECT_DOUBLE_EQ(platform::now(), 1'000.0);
        {
            testing_support::ManualEnvironment inner(2'000.0);
            EXPECT_EQ(platform::RunLoop::current(), &inner.runLoop());
            EXPECT_DOUBLE_EQ(platform::now(), 2'000.0);
            platform::beep();
            EXPECT_EQ(inner.beeper.count, 1);
            EXPECT_EQ(outer.beeper.count, 0);
        }
        EXPECT_EQ(&platform::Environment::current(), &outer.environment);
        EXPECT_EQ(platform::RunLoop::current(), &outer.runLoop());
        outer.clock.advance(5);
        EXPECT_DOUBLE_EQ(platform::now(), 1'005.0);
    }
    EXPECT_FALSE(platform::Environment::isInstalled());
    EXPECT_EQ(platform::RunLoop::current(), nullptr);

    // Ended out of order, the one made first leaves the later one current.
    std::optional<testing_support::ManualEnvironment> first(std::in_place, 1'000.0);
    std::optional<testing_support::ManualEnvironment> second(std::in_place, 2'000.0);
    first.reset();
    EXPECT_EQ(&platform::Environment::current(), &second->environment);
    EXPECT_EQ(platform::RunLoop::current(), &second->runLoop());
    second.reset();
    EXPECT_FALSE(platform::Environment::isInstalled());
    EXPECT_EQ(platform::RunLoop::current(), nullptr);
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

namespace {

// The change of the wall clock or the zone reaches the observers on a pass of its own: not
// inside the code that reported it, not while a panel is open, once however often it was
// reported, and only to observers still observing.
TEST(Environment, DeliversAClockChangeOnceOnTheNextPassWithNoPanelOpen) {
    testing_support::ManualEnvironment env(1'000.0);
    std::vector<std::string> told;
    const auto first = env.environment.observeClockChanges([&] { told.push_back("first"); });
    auto dropped = env.environment.observeClockChanges([&] { told.push_back("dropped"); });
    const auto second = platform::observeClockChanges([&] { told.push_back("second"); });
    dropped.reset();

    env.environment.clockChanged();
    env.environment.clockChanged();
    EXPECT_TRUE(told.empty()) << "delivered inside the code that reported it";
    env.advance(0);
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));

    told.clear();
    {
        platform::RunLoop::ModalScope panel(env.runLoop());
        env.environment.clockChanged();
        env.advance(5);
        EXPECT_TRUE(told.empty()) << "delivered while a panel was open";
    }
    env.advance(0);
    EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));

    // A change reported while the observers are being told is not lost: it is delivered again,
    // after this delivery.
    told.clear();
    const auto again = platform::observeClockChanges([&] {
        if (told.size() < 3) {
            platform::Environment::current().clockChanged();
        }
        told.push_back("again");
    });
    env.sendClockChange();
    EXPECT_EQ(told,
              (std::vector<std::string>{"first", "second", "again", "first", "second", "again"}));
}

// On a change the zone is read again before anyone is told, also a zone file named in TZ (which
// tzset() alone would not read again), so what observers format is in the new zone.
TEST(Environment, ReadsTheZoneAgainBeforeTellingTheObservers) {
    testing_support::ScratchZoneFile zone("Asia/Tokyo");
    // Mon 2026-01-05 12:00:00 UTC.
    testing_support::ManualEnvironment env(1767614400.0);
    std::string shown;
    const auto observer = platform::observeClockChanges(
        [&] { shown = platform::formatDate(platform::now(), "%H:%M:%S %Z"); });
    EXPECT_EQ(platform::formatDate(platform::now(), "%H:%M"), "21:00");
    zone.replace("America/New_York");
    env.sendClockChange();
    EXPECT_EQ(shown, "07:00:00 EST");
}

}  // namespace
