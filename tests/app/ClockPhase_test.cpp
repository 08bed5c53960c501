// The window's clock turns as the wall clock's second does, also when the program was started
// mid-second: it is never a fraction of a second behind the time.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>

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

// The clock's four fields as the window's first frame paints them.
class FirstFrame final : public QObject {
  public:
    explicit FirstFrame(const MainWindowOutlets& ui) : ui_(ui) {
        ui.mainWindow->widget()->installEventFilter(this);
    }
    bool painted() const { return !shown.empty(); }
    std::vector<std::string> shown;  // weekday, day, month, time

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && shown.empty()) {
            for (const platform::TextField* field :
                 {ui_.dayField, ui_.dateField, ui_.monthField, ui_.timeField}) {
                shown.push_back(field->stringValue());
            }
        }
        return false;
    }

  private:
    const MainWindowOutlets& ui_;
};

TEST(ClockPhase, TheWindowsFirstFrameShowsTheDateAndTime) {
    // Tuesday 14 November 2023, 22:13:20.37 UTC.
    LaunchedApp app(kDefaultStart + 0.37, /*launch=*/false);
    ASSERT_TRUE(app.loaded());
    FirstFrame frame(app.ui);
    app.controller->applicationDidFinishLaunching();
    QElapsedTimer waited;
    waited.start();
    while (!frame.painted() && waited.elapsed() < 10'000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(frame.painted());
    // The weekday and month in the process's language; none is the interface file's dashes.
    EXPECT_EQ(frame.shown[0].find('-'), std::string::npos) << frame.shown[0];
    EXPECT_EQ(frame.shown[1], "14");
    EXPECT_EQ(frame.shown[2].find('-'), std::string::npos) << frame.shown[2];
    EXPECT_EQ(frame.shown[3], "22:13:20");
}

TEST(ClockPhase, AfterAMidSecondLaunchTheClockShowsEachSecondFromItsStart) {
    // 22:13:20.37 UTC.
    LaunchedApp app(kDefaultStart + 0.37);
    ASSERT_TRUE(app.loaded());
    EXPECT_EQ(app.ui.timeField->stringValue(), "22:13:20");

    // The first tick is on the next whole second.
    app.env.advance(0.62);
    EXPECT_EQ(app.ui.timeField->stringValue(), "22:13:20") << "a tick before 22:13:21";
    app.env.advance(0.02);
    EXPECT_EQ(app.ui.timeField->stringValue(), "22:13:21");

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
