// The application's end: quit requests through the delegate, the main window's close, and the
// check for a display before anything of the toolkit starts.
#include "platform/Application.h"

#include <errno.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/Environment.h"
#include "platform/RunLoop.h"
#include "support/TestDoubles.h"

namespace {

using platform::Application;

// A delegate whose answers a test sets, counting what it is asked.
class ScriptedDelegate final : public platform::ApplicationDelegate {
  public:
    void applicationDidFinishLaunching() override {}
    // The request is counted before the hook runs, so a nested request made from whileAsked
    // already sees this one in the count.
    bool applicationShouldTerminate(Application& sender) override {
        ++terminateRequests;
        // The hook runs while the question is still open, which lets a test call back into the
        // Application as a second request would arrive during a dialog.
        if (whileAsked) {
            whileAsked(sender);
        }
        // Read after the hook, so whileAsked may still change the answer to the question it
        // interrupts.
        return allowTerminate;
    }
    bool applicationShouldTerminateAfterLastWindowClosed(Application&) override {
        ++lastWindowQuestions;
        return terminateAfterLastWindow;
    }
    bool applicationShouldTerminateAsksUser(Application&) override { return asksUser; }

    // With nothing set, the delegate would ask the user, ends the application with its last
    // window, and refuses to quit.
    bool allowTerminate = false;
    bool terminateAfterLastWindow = true;
    bool asksUser = true;
    std::function<void(Application&)> whileAsked;
    int terminateRequests = 0;
    int lastWindowQuestions = 0;
};

TEST(ApplicationTest, IsSharedWhileItExists) {
    // The expectation holds only if no Application is alive from an earlier test, which is why
    // each test keeps its own as a local.
    EXPECT_EQ(Application::current(), nullptr);
    ScriptedDelegate delegate;
    {
        // The delegate is declared outside this scope because the Application holds a pointer to
        // it and must be destroyed first.
        Application application(&delegate);
        EXPECT_EQ(Application::current(), &application);
        EXPECT_EQ(application.delegate(), &delegate);
    }
    EXPECT_EQ(Application::current(), nullptr);
}

TEST(ApplicationTest, ARefusedQuitKeepsTheEventLoopRunningAndAnAgreedOneEndsIt) {
    ScriptedDelegate delegate;
    Application application(&delegate);
    std::optional<bool> firstAnswer;
    bool loopRanOn = false;

    // A zero timer fires only once exec() is running, so terminate() is called from inside the
    // loop it may end.
    QTimer::singleShot(0, [&] {
        firstAnswer = application.terminate();
        // Queued after the refusal, so it can run only if the loop went on turning. It then makes
        // the agreed request that ends the loop.
        QTimer::singleShot(0, [&] {
            loopRanOn = true;
            delegate.allowTerminate = true;
            EXPECT_TRUE(application.terminate());
        });
    });
    // Only reached if quitting failed.
    QTimer::singleShot(60'000, [] { QCoreApplication::exit(99); });

    // An agreed quit ends the loop with 0, while the fallback timer would end it with 99, so the
    // code tells which of the two happened.
    EXPECT_EQ(QApplication::exec(), 0);
    ASSERT_TRUE(firstAnswer.has_value());
    EXPECT_FALSE(*firstAnswer);
    EXPECT_TRUE(loopRanOn);
    EXPECT_EQ(delegate.terminateRequests, 2);
    EXPECT_TRUE(application.isTerminating());
}

// A quit passed to Qt with no loop running could leave its quit flag set, and the next
// QEventLoop::exec() would then return -1 at once. The later loop must run its timer and return
// the 7 it was given.
TEST(ApplicationTest, AnAgreedQuitOutsideTheEventLoopLeavesLaterLoopsWorking) {
    ScriptedDelegate delegate;
    delegate.allowTerminate = true;
    Application application(&delegate);
    EXPECT_TRUE(application.terminate());
    EXPECT_TRUE(application.isTerminating());

    QEventLoop loop;
    bool ran = false;
    // The loop is the timer's context object, so the callback cannot run after the loop it refers
    // to is destroyed.
    QTimer::singleShot(0, &loop, [&] {
        ran = true;
        loop.exit(7);
    });
    EXPECT_EQ(loop.exec(), 7);
    EXPECT_TRUE(ran);
}

// The nested terminate() comes from within the delegate's answer. It must return false without
// reaching the delegate: each question runs the hook again, so asking a second time would recurse
// without end.
TEST(ApplicationTest, ARequestWhileTheDelegateDecidesIsRefusedWithoutAskingAgain) {
    ScriptedDelegate delegate;
    Application application(&delegate);
    // An optional tells a nested call that was refused from one that never took place.
    std::optional<bool> nestedAnswer;
    delegate.whileAsked = [&](Application& app) { nestedAnswer = app.terminate(); };

    EXPECT_FALSE(application.terminate());
    EXPECT_EQ(delegate.terminateRequests, 1);
    ASSERT_TRUE(nestedAnswer.has_value());
    EXPECT_FALSE(*nestedAnswer);
    EXPECT_FALSE(application.isTerminating());
}

// A desktop's request before the session ends, answering from the test: a session manager's,
// or with `holds` one that holds the session until answered (a logout inhibition's query).
class ScriptedSessionEnd final : public platform::SessionEndRequest {
  public:
    // Notes whether the run loop is modal at the moment leave is asked for, since the state is
    // gone once sessionWillEnd returns. It reads the current Environment, so a test that gets here
    // creates a ManualEnvironment first.
    bool requestInteraction() override {
        ++interactionRequests;
        modalWhileWaiting = platform::Environment::current().runLoop().isModal();
        if (whileWaiting) {
            // Runs before the leave is given, so a test can let the session end while the
            // application is still waiting for it.
            whileWaiting();
        }
        return allowsInteraction;
    }
    void cancelSessionEnd() override { ++cancels; }
    bool holdsSession() const override { return holds; }

    bool allowsInteraction = true;
    bool holds = false;
    std::function<void()> whileWaiting;
    int interactionRequests = 0;
    bool modalWhileWaiting = false;
    int cancels = 0;
};

// Each row follows sessionWillEnd through its steps: would the delegate ask, may it ask, what does
// the user say. A row stops at the first step that settles it. In the second row, leave is
// requested once and denied, so the delegate gets no question and the session may end, even though
// allowTerminate is false.
TEST(ApplicationTest, TheEndOfTheSessionAsksOnlyWhenTheDelegateWouldAndMayAsk) {
    struct Case {
        const char* name;
        bool asksUser;
        bool interactionAllowed;
        bool userAgrees;
        int interactionRequests;
        int questions;
        bool cancelled;
    };
    const Case cases[] = {
        {"nothing to ask: the session ends, no attention asked for", false, true, false, 0, 0,
         false},
        {"no leave to ask: the session ends unasked", true, false, false, 1, 0, false},
        {"the user says No: the end of the session is cancelled", true, true, false, 1, 1, true},
        {"the user agrees: the session may end", true, true, true, 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ManualEnvironment env;
        ScriptedDelegate delegate;
        delegate.asksUser = c.asksUser;
        delegate.allowTerminate = c.userAgrees;
        Application application(&delegate);
        ScriptedSessionEnd request;
        request.allowsInteraction = c.interactionAllowed;

        // True means the session may end, so false is expected only in the row where the user was
        // asked and said No.
        EXPECT_EQ(application.sessionWillEnd(request), !c.cancelled);

        EXPECT_EQ(request.interactionRequests, c.interactionRequests);
        EXPECT_EQ(delegate.terminateRequests, c.questions);
        EXPECT_EQ(request.cancels, c.cancelled ? 1 : 0);
        // No timer fires (no due panel opens) while the session manager is deciding.
        EXPECT_EQ(request.modalWhileWaiting, c.interactionRequests > 0);
        // The modal state must be lifted again on every path, including the one where leave was
        // denied, or timers would stay held back after the answer.
        EXPECT_FALSE(env.runLoop().isModal());
        // The application runs on until the session actually ends.
        EXPECT_FALSE(application.isTerminating());
    }
}

// Here the open question comes from an ordinary terminate(), not from another session request. The
// session's end is answered false and cancelled once, without requesting interaction, because the
// user is already deciding.
TEST(ApplicationTest, TheEndOfTheSessionDuringAQuestionIsCancelledWithoutASecondQuestion) {
    testing_support::ManualEnvironment env;
    ScriptedDelegate delegate;
    Application application(&delegate);
    ScriptedSessionEnd request;
    std::optional<bool> nestedAnswer;
    delegate.whileAsked = [&](Application& app) { nestedAnswer = app.sessionWillEnd(request); };

    EXPECT_FALSE(application.terminate());

    ASSERT_TRUE(nestedAnswer.has_value());
    EXPECT_FALSE(*nestedAnswer);
    EXPECT_EQ(delegate.terminateRequests, 1);
    EXPECT_EQ(request.interactionRequests, 0);
    EXPECT_EQ(request.cancels, 1);
}

// Both ways a desktop asks, in either order: the first is asked, and its answer goes to both.
TEST(ApplicationTest, TwoRequestsForOneEndOfTheSessionGetOneQuestionAndItsAnswer) {
    // The expected values are the outcomes for the two requests together. When the hold comes
    // first, the session manager is told true even if the user then says No, since the hold itself
    // still keeps the session; its logout is therefore not cancelled.
    struct Case {
        const char* name;
        bool heldFirst;
        bool userAgrees;
        bool sessionManagerMayEnd;  // sessionWillEnd's answer to the session manager
        bool sessionManagerCancelled;
        bool applicationEnds;
    };
    const Case cases[] = {
        {"session manager first, No: its logout is cancelled, the hold stays", false, false, false,
         true, false},
        {"session manager first, Quit: the session may end, and the application ends", false, true,
         true, false, true},
        {"hold first, No: the session manager was told the session may end, the hold stays", true,
         false, true, false, false},
        {"hold first, Quit: the application ends", true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::ManualEnvironment env;
        ScriptedDelegate delegate;
        delegate.allowTerminate = c.userAgrees;
        Application application(&delegate);
        ScriptedSessionEnd sessionManager;
        ScriptedSessionEnd held;
        held.holds = true;
        // The references let one body run both orders: `first` opens the question and `second`
        // arrives while it is open.
        ScriptedSessionEnd& first = c.heldFirst ? held : sessionManager;
        ScriptedSessionEnd& second = c.heldFirst ? sessionManager : held;
        std::optional<bool> secondAnswer;
        // Called from inside the delegate's answer, so the second request gets its reply before
        // the user's decision is known to the Application.
        delegate.whileAsked = [&](Application& app) { secondAnswer = app.sessionWillEnd(second); };

        const bool firstAnswer = application.sessionWillEnd(first);

        EXPECT_EQ(delegate.terminateRequests, 1);
        EXPECT_EQ(second.interactionRequests, 0);
        ASSERT_TRUE(secondAnswer.has_value());
        // Picks out the session manager's reply, which is the nested call's when the hold came
        // first and the outer call's otherwise.
        EXPECT_EQ(c.heldFirst ? *secondAnswer : firstAnswer, c.sessionManagerMayEnd);
        EXPECT_EQ(sessionManager.cancels, c.sessionManagerCancelled ? 1 : 0);
        // An agreed end asked for by a session manager alone leaves the application running. Here
        // a hold is also waiting, and agreement ends the application in both orders.
        EXPECT_EQ(application.isTerminating(), c.applicationEnds);
    }
}

// The session ends inside requestInteraction(), which then still grants leave. The delegate must
// not be asked on the strength of that late grant, so the state has to be checked again after the
// wait.
TEST(ApplicationTest, ASessionThatEndsDuringTheWaitForInteractionIsNotAskedAbout) {
    testing_support::ManualEnvironment env;
    ScriptedDelegate delegate;
    Application application(&delegate);
    ScriptedSessionEnd request;
    // The session manager says Die before it grants the interaction.
    request.whileWaiting = [&] { application.sessionDidEnd(); };

    // True although the delegate would refuse: the session is already over, so there is nothing
    // left to cancel.
    EXPECT_TRUE(application.sessionWillEnd(request));

    EXPECT_EQ(delegate.terminateRequests, 0);
    EXPECT_EQ(request.cancels, 0);
    EXPECT_TRUE(application.isTerminating());
}

// The main window is watched and shown so that any attempt to close it would show up in the
// delegate's counts. followSession() has to come before the loop starts, as the quit event is sent
// from its first timer.
TEST(ApplicationTest, TheToolkitsQuitAtTheEndOfTheSessionEndsTheLoopAskingNothing) {
    ScriptedDelegate delegate;
    Application application(&delegate);
    QWidget window;
    platform::Window watched(&window);
    application.watchLastWindow(watched);
    window.show();
    application.followSession();

    // What Qt's session management sends when the session manager says Die.
    QTimer::singleShot(0, [] {
        // The event can live on the stack because sendEvent() delivers it before returning and
        // does not take ownership, unlike postEvent().
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });

    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(application.isTerminating());
    EXPECT_EQ(delegate.terminateRequests, 0);
    EXPECT_EQ(delegate.lastWindowQuestions, 0);
    // Its windows were not closed one by one (which asks the delegate): the loop just ended.
    EXPECT_TRUE(window.isVisible());
}

// A close puts up to two questions to the delegate: whether the application ends with this window,
// and only if so, whether it may quit. In the last row the first answer is no, so the window
// closes with no quit request and the application runs on.
TEST(ApplicationTest, ClosingTheMainWindowAsksTheDelegate) {
    struct Case {
        const char* title;
        bool terminateAfterLastWindow;
        bool allowTerminate;
        bool windowCloses;
        int terminateRequests;
    };
    const Case cases[] = {
        {"quit refused: the window stays", true, false, false, 1},
        {"quit agreed: the window closes and the application ends", true, true, true, 1},
        {"the delegate keeps running without windows", false, false, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ScriptedDelegate delegate;
        delegate.terminateAfterLastWindow = c.terminateAfterLastWindow;
        delegate.allowTerminate = c.allowTerminate;
        Application application(&delegate);
        QWidget widget;
        platform::Window window(&widget);
        application.watchLastWindow(window);
        // The window must be visible first, or being hidden after close() would prove nothing.
        widget.show();

        // QWidget::close() returns false when the close event was refused, so the return value and
        // the visibility must agree.
        EXPECT_EQ(widget.close(), c.windowCloses);
        EXPECT_EQ(widget.isVisible(), !c.windowCloses);
        EXPECT_EQ(delegate.lastWindowQuestions, 1);
        EXPECT_EQ(delegate.terminateRequests, c.terminateRequests);
        EXPECT_EQ(application.isTerminating(), c.allowTerminate && c.terminateAfterLastWindow);
    }
}

// Only the window given to watchLastWindow() leads to the delegate. Another top-level window
// closes freely while the watched one stays open.
TEST(ApplicationTest, ClosingAnotherWindowAsksNothing) {
    ScriptedDelegate delegate;
    Application application(&delegate);
    QWidget mainWidget;
    QWidget panelWidget;
    platform::Window mainWindow(&mainWidget);
    application.watchLastWindow(mainWindow);
    mainWidget.show();
    panelWidget.show();

    EXPECT_TRUE(panelWidget.close());
    EXPECT_EQ(delegate.lastWindowQuestions, 0);
    EXPECT_EQ(delegate.terminateRequests, 0);
    EXPECT_TRUE(mainWidget.isVisible());
}

// The widget is destroyed before both the Window that wraps it and the Application that watches
// it, the reverse of the usual order. A later quit request must still reach the delegate and get
// its refusal.
TEST(ApplicationTest, AWatchedWindowMayGoFirst) {
    ScriptedDelegate delegate;
    Application application(&delegate);
    auto widget = std::make_unique<QWidget>();
    platform::Window window(widget.get());
    application.watchLastWindow(window);
    widget.reset();
    EXPECT_FALSE(application.terminate());  // still asks, and nothing crashes
    EXPECT_EQ(delegate.terminateRequests, 1);
}

// Sets environment variables for one scope and puts back what was there.
class EnvironmentGuard {
  public:
    // A null value unsets the variable. The old value is copied into a string before the change,
    // because the pointer from getenv() may not survive a later setenv().
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Restores in reverse order so that a variable set twice ends with its first value: with A at
    // the start, then B and C, the saved values are A and B, and going backwards puts back B, then
    // A.
    ~EnvironmentGuard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            // A variable that was unset is removed again rather than left empty, since some
            // programs treat the two differently.
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An empty variable counts as unset. In a list such as "wayland;xcb", one usable platform is
// enough, and when none is usable the expected reason is that of the last entry. Options after a
// colon, as in "offscreen:fontengine=freetype", do not change the platform.
TEST(HaveDisplayTest, NeedsADisplayServerOrAPlatformThatRunsWithout) {
    struct Case {
        const char* display;
        const char* waylandDisplay;
        const char* platform;
        bool expected;
        const char* why;
    };
    const Case cases[] = {
        {":0", nullptr, nullptr, true, ""},
        {nullptr, "wayland-0", nullptr, true, ""},
        {nullptr, nullptr, nullptr, false, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"", "", "", false, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {nullptr, nullptr, "offscreen", true, ""},
        {nullptr, nullptr, "minimal", true, ""},
        {nullptr, nullptr, "xcb", false, "(DISPLAY is not set)"},
        {":1", nullptr, "xcb", true, ""},
        {nullptr, nullptr, "wayland", false, "(WAYLAND_DISPLAY is not set)"},
        {nullptr, "wayland-1", "wayland-egl", true, ""},
        {nullptr, nullptr, "wayland;xcb", false, "(DISPLAY is not set)"},
        {":0", nullptr, "wayland;xcb", true, ""},
        {nullptr, nullptr, "xcb;offscreen", true, ""},
        {nullptr, nullptr, "offscreen:fontengine=freetype", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("DISPLAY=") + (c.display ? c.display : "(unset)") +
                     " WAYLAND_DISPLAY=" + (c.waylandDisplay ? c.waylandDisplay : "(unset)") +
                     " QT_QPA_PLATFORM=" + (c.platform ? c.platform : "(unset)"));
        // Made anew for each row, and all three variables are set or unset every time, so neither
        // the previous row nor the display the tests run under affects the result.
        EnvironmentGuard guard;
        guard.set("DISPLAY", c.display);
        guard.set("WAYLAND_DISPLAY", c.waylandDisplay);
        guard.set("QT_QPA_PLATFORM", c.platform);
        const platform::Result<void> display = platform::haveDisplay();
        EXPECT_EQ(static_cast<bool>(display), c.expected);
        // The error is read on success too, where it must be an empty string.
        const std::string& why = display.error();
        if (c.expected) {
            EXPECT_EQ(why, "");
        } else {
            // rfind() with position 0 can match only at the start, so this checks the message's
            // opening words.
            EXPECT_EQ(why.rfind("needs a graphical desktop: no display was found", 0), 0u) << why;
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
            EXPECT_EQ(why.back(), '.');
        }
    }
}

// Unsetting QT_QPA_PLATFORM matters as much as the other two: with "offscreen" left in it, the
// display check would pass and the application would go on to start.
TEST(ApplicationMainTest, WithoutADisplayItSaysSoAndStopsBeforeStartingTheToolkit) {
    EnvironmentGuard guard;
    guard.set("DISPLAY", nullptr);
    guard.set("WAYLAND_DISPLAY", nullptr);
    guard.set("QT_QPA_PLATFORM", nullptr);
    // A writable array, since argv holds non-const pointers, and the list ends with a null pointer
    // as main()'s does.
    char program[] = "chimora";
    char* argv[] = {program, nullptr};

    // Capturing has to start before applicationMain() runs, and fetching the text afterwards gives
    // stderr back to the test program.
    testing::internal::CaptureStderr();
    platform::ApplicationDescription description;
    description.name = "Chimora";
    const int status = platform::applicationMain(1, argv, description);
    const std::string printed = testing::internal::GetCapturedStderr();

    // The failure comes back as a return value instead of ending the process, so the test can go
    // on to compare the printed line.
    EXPECT_EQ(status, 1);
    // One line, after the name this process was started by, as everything it says on stderr.
    EXPECT_EQ(printed, std::string(program_invocation_short_name) +
                           ": needs a graphical desktop: no display was found (neither DISPLAY "
                           "nor WAYLAND_DISPLAY is set).\n");
}

}  // namespace
