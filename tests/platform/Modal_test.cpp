// A real modal QMessageBox: timers stay silent while it runs its nested event loop.
#include <functional>
#include <memory>

#include <QMessageBox>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/Panels.h"
#include "platform/Timer.h"
#include "support/RealEnvironment.h"

namespace {

using platform::Timer;
using testing_support::runEventLoopUntil;

// A bound for waits on something that must happen: a pass never waits it out.
constexpr int kPatienceMs = 30'000;

// Shows a real QMessageBox with exec() and closes it after `openMs` milliseconds.
class ClosingMessageBoxPresenter final : public platform::PanelPresenter {
  public:
    explicit ClosingMessageBoxPresenter(const platform::Clock& clock) : clock_(clock) {}

    int runAlertPanel(const platform::AlertPanel& panel) override {
        QMessageBox box;
        box.setTextFormat(Qt::PlainText);
        box.setWindowTitle(QString::fromStdString(panel.title));
        box.setText(QString::fromStdString(panel.message));
        QTimer::singleShot(openMs, &box, [this, &box] {
            closedAt = clock_.elapsed();
            box.done(0);
        });
        box.exec();
        return platform::kAlertDefaultReturn;
    }

    int openMs = 150;
    double closedAt = 0;

  private:
    const platform::Clock& clock_;
};

// The real environment, its panels real message boxes that close by themselves.
struct RealModalEnvironment {
    platform::SystemClock clock;
    ClosingMessageBoxPresenter panels{clock};
    testing_support::RealEnvironment real{panels};
    platform::TimerFdWakeUp*& wakeUp = real.wakeUp;
};

TEST(ModalPanel, TimerDueDuringARealMessageBoxFiresOnlyAfterItCloses) {
    RealModalEnvironment env;
    double firedAt = 0;
    auto timer = Timer::scheduledTimerWithTimeInterval(
        0.030, [&](Timer&) { firedAt = env.clock.elapsed(); }, {}, false);
    const auto wakesBefore = env.wakeUp->wakeCount();

    platform::runAlertPanel("Chimora Warning", "a panel", "OK");
    EXPECT_EQ(firedAt, 0) << "fired while the panel was open, or inside endModal";
    EXPECT_LE(env.wakeUp->wakeCount() - wakesBefore, 1u) << "the nested loop was woken";

    runEventLoopUntil([&] { return firedAt != 0; }, kPatienceMs);
    ASSERT_NE(firedAt, 0);
    EXPECT_GE(firedAt, env.panels.closedAt);
}

TEST(ModalPanel, PanelOpenedFromATimerKeepsOthersSilentWithoutSpinning) {
    RealModalEnvironment env;
    double panelClosedInCallback = 0;
    double otherFiredAt = 0;
    int refreshFirings = 0;
    auto refresh =
        Timer::scheduledTimerWithTimeInterval(0.020, [&](Timer&) { ++refreshFirings; }, {}, true);
    auto opener = Timer::scheduledTimerWithTimeInterval(
        0.010,
        [&](Timer&) {
            platform::runAlertPanel("Chimora Reminder", "due", "OK", "Expire", "Delete");
            panelClosedInCallback = env.clock.elapsed();
        },
        {}, false);
    auto other = Timer::scheduledTimerWithTimeInterval(
        0.040, [&](Timer&) { otherFiredAt = env.clock.elapsed(); }, {}, false);

    runEventLoopUntil([&] { return otherFiredAt != 0; }, kPatienceMs);
    ASSERT_NE(panelClosedInCallback, 0);
    ASSERT_NE(otherFiredAt, 0);
    EXPECT_GE(otherFiredAt, panelClosedInCallback);
    // The panel stayed open about 150 ms: a refresh every 20 ms would have fired about seven
    // times had it not been silenced; after the panel it fired once for all of them.
    EXPECT_LE(refreshFirings, 3);
    // A spinning nested loop would read the fd thousands of times.
    EXPECT_LT(env.wakeUp->wakeCount(), 10u);
}

}  // namespace
