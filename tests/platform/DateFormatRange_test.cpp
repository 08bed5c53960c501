// Instants far outside what time_t holds: converting them to time_t was undefined behaviour
// (found by fuzzing, caught by the sanitizer build).
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/DateFormat.h"

namespace {

TEST(DateFormatRange, InstantsBeyondTimeTHaveNoLocalTime) {
    const double cases[] = {1.39577e306,
                            -1e300,
                            9.3e18,  // just past 2^63 seconds
                            -9.3e18,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::lowest(),
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double instant : cases) {
        SCOPED_TRACE(instant);
        EXPECT_EQ(platform::formatDate(instant, "%H:%M:%S"), "");
        EXPECT_FALSE(platform::clockReadingOfTimeOfDay(12, 0, 0, instant).has_value());
    }
}

}  // namespace
