// Instants far outside what time_t holds: found by fuzz/timetoday_fuzz.cpp, where converting
// them to time_t was undefined behaviour (caught by the sanitizer build).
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
        EXPECT_FALSE(platform::resolveTimeToday("today 12:00:00", instant).has_value());
    }
}

}  // namespace
