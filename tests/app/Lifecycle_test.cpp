// The end of the application, bringing the window back, and the info panel.
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include "LaunchedApp.h"
#include "platform/LogoutInhibitor.h"

namespace app_test {
namespace {

using LifecycleTest = AppTest;

TEST_F(LifecycleTest, QuittingWithAnEmptyListAsksNothing) {
    EXPECT_TRUE(controller().applicationShouldTerminate(*app.application));
    EXPECT_EQ(app.env.beeper.count, 0);
    EXPECT_TRUE(app.env.panels.shown().empty());
    EXPECT_TRUE(controller().applicationShouldTerminateAfterLastWindowClosed(*app.application));
}

TEST_F(LifecycleTest, QuittingWithRemindersBeepsAndAsks) {
    app.addSeveral(2);
    const auto before = app.reminders();
    // Closing the window asked to quit: the window is gone for now.
    ui.mainWindow->widget()->hide();
    app.env.panels.answerNext(platform::kAlertAlternateReturn);

    EXPECT_FALSE(controller().applicationShouldTerminate(*app.application));

    EXPECT_EQ(app.env.beeper.count, 1);
    ASSERT_EQ(app.env.panels.shown().size(), 1u);
    const platform::AlertPanel& panel = app.env.panels.shown()[0];
    EXPECT_EQ(panel.title, "Chimora Warning");
    EXPECT_EQ(panel.message,
              "There are still reminders in the list.\nAre you sure you want to quit?");
    EXPECT_EQ(panel.defaultButton, "Quit");
    EXPECT_EQ(panel.alternateButton, "No");
    EXPECT_EQ(panel.otherButton, std::nullopt);
    // Escape or closing the panel answers No, the answer that loses nothing.
    EXPECT_EQ(panel.dismissAnswer, platform::kAlertAlternateReturn);

    // "No": everything goes on, and the window is back in front.
    EXPECT_EQ(app.reminders(), before);
    EXPECT_TRUE(before[0]->getValid());
    EXPECT_TRUE(before[1]->getValid());
    EXPECT_TRUE(ui.mainWindow->widget()->isVisible());

    // "Quit" lets it end.
    app.env.panels.answerNext(platform::kAlertDefaultReturn);
    EXPECT_TRUE(controller().applicationShouldTerminate(*app.application));
    EXPECT_EQ(app.env.beeper.count, 2);
}

TEST_F(LifecycleTest, ShowWindowBringsTheMainWindowBack) {
    ui.mainWindow->widget()->hide();
    controller().showWindow(nullptr);
    EXPECT_TRUE(ui.mainWindow->widget()->isVisible());
}

TEST_F(LifecycleTest, ClosingTheWindowIsARequestToQuit) {
    app.application->watchLastWindow(*ui.mainWindow);
    QWidget* window = ui.mainWindow->widget();
    app.addSeveral(2);

    // With reminders: asked, and "No" keeps the window and the list.
    app.env.panels.answerNext(platform::kAlertAlternateReturn);
    window->close();
    EXPECT_EQ(app.env.beeper.count, 1);
    ASSERT_EQ(app.env.panels.shown().size(), 1u);
    EXPECT_EQ(app.env.panels.shown()[0].alternateButton, "No");
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(app.application->isTerminating());
    EXPECT_EQ(app.reminders().size(), 2u);

    // The Quit command asks the same.
    app.forgetBeepsAndPanels();
    app.env.panels.answerNext(platform::kAlertAlternateReturn);
    QAction* quit = window->findChild<QAction*>("quitMenuItem");
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    EXPECT_EQ(app.env.panels.shown().size(), 1u);
    EXPECT_FALSE(app.application->isTerminating());
}

TEST_F(LifecycleTest, ClosingTheWindowWithAnEmptyListQuitsAtOnce) {
    app.application->watchLastWindow(*ui.mainWindow);
    ui.mainWindow->widget()->close();
    EXPECT_TRUE(app.application->isTerminating());
    EXPECT_EQ(app.env.beeper.count, 0);
    EXPECT_TRUE(app.env.panels.shown().empty());
}

int infoPanelsShown() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "infoPanel" && widget->isVisible()) {
            ++count;
        }
    }
    return count;
}

QWidget* theInfoPanel() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == "infoPanel") {
            return widget;
        }
    }
    return nullptr;
}

TEST_F(LifecycleTest, TheInfoPanelLoadsOnFirstRequestAndIsReusedAfter) {
    // Launching does not load it.
    EXPECT_EQ(theInfoPanel(), nullptr);

    EXPECT_EQ(app.info->showInfoPanel(nullptr), app.info);
    QWidget* panel = theInfoPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(infoPanelsShown(), 1);
    // Its icon is found beside the file.
    const QLabel* icon = panel->findChild<QLabel*>("iconLabel");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());

    // Closing only hides it; the next request shows the same panel, loading nothing.
    panel->close();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(app.info->showInfoPanel(nullptr), app.info);
    EXPECT_EQ(theInfoPanel(), panel);
    EXPECT_TRUE(panel->isVisible());
    // And once more while it is open.
    EXPECT_EQ(app.info->showInfoPanel(nullptr), app.info);
    int panels = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        panels += widget->objectName() == "infoPanel" ? 1 : 0;
    }
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(app.env.beeper.count, 0);
    EXPECT_TRUE(app.env.panels.shown().empty());
}

// Points the bundle at a copy of the resources for the test's lifetime.
class ScopedResourceCopy {
  public:
    // Without the file `name`, or with `replacement` as its content when one is given.
    explicit ScopedResourceCopy(const char* name, const char* replacement = nullptr)
        : dir_(std::filesystem::temp_directory_path() /
               ("chimora-resources-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(dir_);
        std::filesystem::copy(platform::Bundle::resourcePath(), dir_,
                              std::filesystem::copy_options::recursive);
        std::filesystem::remove(dir_ / name);
        if (replacement) {
            std::ofstream(dir_ / name) << replacement;
        }
        platform::Bundle::setResourcePathForTesting(dir_.string());
    }
    ~ScopedResourceCopy() {
        platform::Bundle::setResourcePathForTesting("");
        std::filesystem::remove_all(dir_);
    }
    ScopedResourceCopy(const ScopedResourceCopy&) = delete;
    ScopedResourceCopy& operator=(const ScopedResourceCopy&) = delete;

  private:
    std::filesystem::path dir_;
};

TEST(InfoPanelMissing, EveryRequestAnswersNullAndShowsNothing) {
    ScopedResourceCopy resources("InfoPanel.nib");
    LaunchedApp app;
    ASSERT_TRUE(app.loaded());

    const int panelsBefore = infoPanelsShown();

    EXPECT_EQ(app.info->showInfoPanel(nullptr), nullptr);
    EXPECT_EQ(app.info->showInfoPanel(nullptr), nullptr);

    EXPECT_EQ(infoPanelsShown(), panelsBefore);
    EXPECT_EQ(app.env.beeper.count, 0);
    EXPECT_TRUE(app.env.panels.shown().empty());
}

// A file that loads but connects no info panel: each request shows nothing and answers the
// controller, and lets go of what it loaded, so the second holds no more than the first.
TEST(InfoPanelUnconnected, EachRequestShowsNothingAndKeepsNoCopy) {
    ScopedResourceCopy resources("InfoPanel.nib", R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0"><widget class="QDialog" name="notTheInfoPanel">
 <widget class="QLabel" name="text"><property name="text"><string>Chimora</string></property></widget>
</widget></ui>
)");
    LaunchedApp app;
    ASSERT_TRUE(app.loaded());
    // The widgets alive once what was let go of has been deleted.
    const auto held = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return QApplication::allWidgets().size();
    };
    const int shownBefore = infoPanelsShown();  // earlier tests' panels stay loaded

    EXPECT_EQ(app.info->showInfoPanel(nullptr), app.info);
    const auto afterFirst = held();
    for (int request = 2; request <= 3; ++request) {
        EXPECT_EQ(app.info->showInfoPanel(nullptr), app.info);
        EXPECT_EQ(held(), afterFirst) << "request " << request;
    }
    EXPECT_EQ(infoPanelsShown(), shownBefore);
}

// Records what the controller asks of the desktop about the end of the session.
class RecordingInhibitor final : public platform::LogoutInhibitor {
  public:
    void inhibitLogout(const std::string& reason) override { calls.push_back(reason); }
    void releaseLogout() override { calls.push_back("released"); }
    std::vector<std::string> calls;
};

class LogoutHoldTest : public AppTest {
  protected:
    void SetUp() override {
        AppTest::SetUp();
        app.env.environment.setLogoutInhibitor(&inhibitor);
    }
    void TearDown() override { app.env.environment.setLogoutInhibitor(nullptr); }
    // What the controller told the desktop since the last call, once the event loop has made
    // its next pass.
    std::vector<std::string> told() {
        app.env.advance(0);
        return std::exchange(inhibitor.calls, {});
    }
    using Told = std::vector<std::string>;

    RecordingInhibitor inhibitor;
};

TEST_F(LogoutHoldTest, PendingRemindersHoldOffLogoutWithTheirNumber) {
    EXPECT_EQ(told(), Told{});

    app.add();
    EXPECT_EQ(told(), Told{"1 reminder is still pending"});
    // Several changes in one pass are told once, with the count they leave.
    app.addSeveral(3);
    EXPECT_EQ(told(), Told{"4 reminders are still pending"});

    // A cancelled reminder is listed but no longer pending; cancelling it again changes nothing,
    // nor does deleting it.
    const std::shared_ptr<Reminder> first = app.reminders()[0];
    controller().cancelReminderIdenticalTo(first);
    EXPECT_EQ(told(), Told{"3 reminders are still pending"});
    controller().cancelReminderIdenticalTo(first);
    controller().deleteReminderIdenticalTo(first);
    EXPECT_EQ(told(), Told{});

    // Replacing keeps the count.
    app.clickRow(0);
    app.press(ui.replaceButton);
    EXPECT_EQ(told(), Told{});

    // Deleting down to one, then the last one too.
    ASSERT_EQ(app.reminders().size(), 3u);
    controller().deleteReminderIdenticalTo(app.reminders()[2]);
    controller().deleteReminderIdenticalTo(app.reminders()[1]);
    EXPECT_EQ(told(), Told{"1 reminder is still pending"});
    controller().deleteReminderIdenticalTo(app.reminders()[0]);
    EXPECT_EQ(told(), Told{"released"});
    // Nothing held, nothing to release again.
    app.env.advance(1);
    EXPECT_EQ(told(), Told{});
}

TEST_F(LogoutHoldTest, AReminderThatFallsDueOnceStopsHoldingOnceItsPanelIsAnswered) {
    Editor silent;
    silent.seconds = 5;
    silent.sound = false;
    silent.panel = false;
    Editor repeating = silent;
    repeating.seconds = 3;
    repeating.repeats = true;
    Editor withPanel = silent;
    withPanel.seconds = 10;
    withPanel.panel = true;
    app.add(silent);
    app.add(repeating);
    app.add(withPanel);
    EXPECT_EQ(told(), Told{"3 reminders are still pending"});

    // The repeating one falls due and stays pending; the silent one-shot does not.
    app.env.advance(3);
    EXPECT_EQ(told(), Told{});
    app.env.advance(2);
    EXPECT_EQ(told(), Told{"2 reminders are still pending"});

    // While its panel waits for an answer, the reminder still holds the session.
    std::vector<std::string> toldWhileOpen;
    app.env.panels.whileOpen([&](const platform::AlertPanel&) {
        app.env.advance(0);
        toldWhileOpen = inhibitor.calls;
    });
    app.env.panels.answerNext(platform::kAlertDefaultReturn);
    app.env.advance(5);
    ASSERT_EQ(app.env.panels.shown().size(), 1u);
    EXPECT_EQ(toldWhileOpen, Told{});
    EXPECT_EQ(told(), Told{"1 reminder is still pending"});
}

TEST_F(LifecycleTest, TheAboutMenuCommandShowsTheInfoPanel) {
    QWidget* window = ui.mainWindow->widget();
    QAction* about = window->findChild<QAction*>("aboutMenuItem");
    ASSERT_NE(about, nullptr);
    about->trigger();
    ASSERT_NE(theInfoPanel(), nullptr);
    EXPECT_TRUE(theInfoPanel()->isVisible());
}

}  // namespace
}  // namespace app_test
