// Randomized model check of the main window. From a seed, a session of random user actions
// drives the real ReminderController on the widgets of the shipped MainWindow.ui, on a manual
// clock with scripted panels and counted beeps: adding with random settings and messages,
// clicking rows, replacing, cancelling, deleting, typing into the time fields, moving the
// sliders, picking matrix cells, answering due panels at random and moving the clock on, also
// by long jumps, setting the wall clock on or back and replacing the zone file by another zone.
// After every step, and at each instant a reminder is due, the window is compared with a reference
// model (ModelCheckModel.h): the rows and their reminders, every column, the selection, the editor,
// the beeps and the panels, and the second at which each reminder falls due. A failure prints the
// seed and the shortest failing list of steps found.
//
// Environment variables, for a longer run than the four sessions of 2,000 steps CI runs:
//   CHIMORA_MODEL_CHECK_STEPS=N  steps per session (default 2000)
//   CHIMORA_MODEL_CHECK_SEED=S   sessions from seeds S, S+1, S+2, S+3 instead of the fixed ones
//   CHIMORA_MODEL_CHECK_SHRINK_SECONDS=T  how long a failure's steps are shrunk (default 60)
// e.g. one long session (the seed is printed as each session starts):
//   CHIMORA_MODEL_CHECK_STEPS=200000 CHIMORA_MODEL_CHECK_SEED=7 QT_QPA_PLATFORM=offscreen
//     build/bin/app_tests --gtest_filter='Seeds/ModelCheck.*/0'
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ModelCheckSession.h"

namespace app_test::model_check {
namespace {

struct Scenario {
    std::uint64_t seed = 0;
    double wallStart = 0;
    Tamper tamper;
    const char* zone = "UTC";
};

// Any time of day, from the seed, so that times of day already past and the turn of the day
// come up.
Scenario scenarioFor(std::uint64_t seed, Tamper tamper = {}) {
    Random random(seed ^ 0x5eed5eedULL);
    return {seed, kDefaultStart + random.below(86400), std::move(tamper)};
}

// Sessions in zones with daylight saving, starting on the day before the clocks change, at any
// time of that day: Berlin's clocks skip 02:00-03:00 on 2026-03-29, Sydney's repeat 02:00-03:00
// on 2026-04-05.
Scenario changeNightScenarioFor(std::uint64_t seed, const char* zone) {
    constexpr double kBerlinSaturdayMidnight = 1774652400.0;  // 2026-03-28 00:00 CET
    constexpr double kSydneySaturdayMidnight = 1775221200.0;  // 2026-04-04 00:00 AEDT
    Scenario scenario = scenarioFor(seed);
    const double midnight = std::string_view(zone) == "Europe/Berlin" ? kBerlinSaturdayMidnight
                                                                      : kSydneySaturdayMidnight;
    scenario.wallStart = midnight + (scenario.wallStart - kDefaultStart);
    scenario.zone = zone;
    return scenario;
}

std::optional<Failure> runSession(const Scenario& scenario, const std::vector<Step>& steps) {
    Session session(scenario.wallStart, scenario.tamper, scenario.zone);
    return session.run(steps);
}

// Looks for a shorter failing list: first the failing prefix, then without chunks of steps,
// halving the chunk down to single steps; every candidate runs from a fresh launch.
std::vector<Step> shrink(const Scenario& scenario, std::vector<Step> steps, Failure& failure) {
    using Clock = std::chrono::steady_clock;
    const char* budget = std::getenv("CHIMORA_MODEL_CHECK_SHRINK_SECONDS");
    const auto deadline = Clock::now() + std::chrono::seconds(budget ? std::atoi(budget) : 60);
    steps.resize(std::min(steps.size(), failure.step));
    for (std::size_t chunk = std::max<std::size_t>(steps.size() / 2, 1); chunk >= 1; chunk /= 2) {
        for (std::size_t i = 0; i < steps.size() && Clock::now() < deadline;) {
            std::vector<Step> candidate(steps.begin(), steps.begin() + static_cast<long>(i));
            candidate.insert(candidate.end(),
                             steps.begin() + static_cast<long>(std::min(i + chunk, steps.size())),
                             steps.end());
            if (auto found = runSession(scenario, candidate)) {
                candidate.resize(std::min(candidate.size(), found->step));
                steps = std::move(candidate);
                failure = *found;
            } else {
                i += chunk;
            }
        }
        if (chunk == 1) {
            break;
        }
    }
    return steps;
}

std::string report(const Scenario& scenario, std::size_t sessionLength, const Failure& first,
                   const std::vector<Step>& steps, const Failure& failure) {
    std::ostringstream out;
    out.precision(17);
    out << "model check failed: seed " << scenario.seed << " (" << sessionLength
        << " steps, wall clock starting at " << scenario.wallStart << " in " << scenario.zone
        << ")\n"
        << "first seen after step " << first.step << ": " << first.what << "\n"
        << failure.what << "\nafter these " << steps.size() << " steps (shrunk):\n";
    for (std::size_t i = 0; i < steps.size(); ++i) {
        out << "  " << i + 1 << ". " << describe(steps[i]) << "\n";
    }
    return out.str();
}

// The failure of a session, shrunk and reported; none when the session passed.
std::optional<std::string> check(const Scenario& scenario, int length) {
    const std::vector<Step> steps = generateSession(scenario.seed, length);
    std::optional<Failure> failure;
    {
        Session session(scenario.wallStart, scenario.tamper, scenario.zone);
        failure = session.run(steps);
        const Statistics& s = session.statistics();
        std::cout << "  " << s.added << " reminders added, up to " << s.mostRows
                  << " rows (on average " << s.rowsSum / std::max(s.checks, 1) << "); "
                  << s.duePanels << " due panels (OK " << s.answers[2] << ", Expire "
                  << s.answers[1] << ", Delete " << s.answers[0] << "; " << s.slowAnswers
                  << " answered after a while), " << s.silentFirings << " firings without a panel, "
                  << s.warnings << " warnings; " << s.simulated / 3600 << " h on the clock; "
                  << s.wallClockSteps << " wall-clock steps and " << s.zoneChanges
                  << " zone changes, with " << s.timesOfDayPlacedAgain
                  << " pending times of day placed again\n";
    }
    if (!failure) {
        return std::nullopt;
    }
    Failure shrunk = *failure;
    const std::vector<Step> smallest = shrink(scenario, steps, shrunk);
    return report(scenario, steps.size(), *failure, smallest, shrunk);
}

int stepsPerSession() {
    const char* text = std::getenv("CHIMORA_MODEL_CHECK_STEPS");
    return text ? std::max(1, std::atoi(text)) : 2000;
}

std::uint64_t seedFor(int index) {
    constexpr std::uint64_t kSeeds[] = {1, 20231114, 424242, 987654321};
    if (const char* text = std::getenv("CHIMORA_MODEL_CHECK_SEED")) {
        return std::strtoull(text, nullptr, 10) + static_cast<std::uint64_t>(index);
    }
    return kSeeds[index];
}

class ModelCheck : public ::testing::TestWithParam<int> {};

TEST_P(ModelCheck, RandomSessionMatchesTheModel) {
    // Two sessions in UTC, one each across a spring and an autumn change of daylight saving.
    const char* const zones[] = {"UTC", "UTC", "Europe/Berlin", "Australia/Sydney"};
    const char* const zone = zones[GetParam()];
    const std::uint64_t seed = seedFor(GetParam());
    const Scenario scenario =
        std::string_view(zone) == "UTC" ? scenarioFor(seed) : changeNightScenarioFor(seed, zone);
    const int length = stepsPerSession();
    std::cout << "model check: seed " << scenario.seed << ", " << length << " steps in " << zone
              << "\n";
    if (const auto failure = check(scenario, length)) {
        ADD_FAILURE() << *failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ModelCheck, ::testing::Range(0, 4));

// The check finds a state the model did not predict, and shrinks the session around it: here
// the first pending reminder is cancelled behind the controller's back.
TEST(ModelCheckSelfTest, ACorruptedListIsFoundAndShrunkToTheStepsThatMatter) {
    const Scenario scenario = scenarioFor(1, [](LaunchedApp& app) {
        for (const auto& reminder : app.reminders()) {
            if (reminder->getValid()) {
                reminder->cancelReminder();
                return;
            }
        }
    });
    const std::vector<Step> steps = generateSession(scenario.seed, 300);
    const std::optional<Failure> first = runSession(scenario, steps);
    ASSERT_TRUE(first.has_value());
    std::optional<Failure> failure = first;
    const std::vector<Step> smallest = shrink(scenario, steps, *failure);
    // One Add of the launch state (a time of day) is enough to have a pending reminder.
    ASSERT_EQ(smallest.size(), 1u) << report(scenario, steps.size(), *first, smallest, *failure);
    EXPECT_EQ(smallest[0].action, Action::Add);
    EXPECT_NE(failure->what.find("column \"expired\""), std::string::npos) << failure->what;
}

}  // namespace
}  // namespace app_test::model_check
