// The window's clock turns as the wall clock's second does, also when the program was started
// mid-second: it is never a fraction of a second behind the time.
#include <cmath>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "LaunchedApp.h"

namespace app_test {
namespace {

// "HH:MM:SS" of a wall-clock instant in UTC, the zone LaunchedApp runs in, worked out here
// rather than by the program's own formatting.
std::string utcTimeOfDay(double wall) {
    const auto secondOfDay = static_cast<long long>(std::floor(wall)) % 86'400;
    char text[16];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", secondOfDay / 3600,
                  secondOfDay / 60 % 60, secondOfDay % 60);
    return text;
}

TEST(ClockPhase, AfterAMidSecondLaunchTheClockShowsEachSecondFromItsStart) {
    // 22:13:20.37 UTC.
    LaunchedApp app(kDefaultStart + 0.37);
    ASSERT_TRUE(app.loaded());
    const std::string fromFile = app.ui.timeField->stringValue();

    // The first tick is on the first whole second at least a second after launch.
    app.env.advance(1.62);
    EXPECT_EQ(app.ui.timeField->stringValue(), fromFile) << "a tick before 22:13:22";
    app.env.advance(0.02);
    EXPECT_EQ(app.ui.timeField->stringValue(), "22:13:22");

    // From then on it shows the second the clock is in, however the clock gets there.
    const double steps[] = {0.1, 0.37, 0.999, 1.0 / 3, 0.0007, 1.4142, 2.5, 0.61803};
    for (int i = 0; i < 300; ++i) {
        app.env.advance(steps[i % std::size(steps)]);
        const double now = app.env.clock.now();
        ASSERT_EQ(app.ui.timeField->stringValue(), utcTimeOfDay(now))
            << "at " << std::fixed << now << ", step " << i;
    }
}

}  // namespace
}  // namespace app_test
