#pragma once

#include <memory>
#include <string>

#include "platform/Nib.h"
#include "platform/Result.h"

// The application: the main loop and its delegate.
//
// applicationMain creates the toolkit application (stopping with one plain sentence when there
// is no display), installs the real environment (system clock, timerfd wake-up, Qt panels,
// libcanberra beep), loads the application's main interface file from the resources with its
// classes, tells the delegate that launching has finished and runs the event loop
// until the application terminates. A main interface file that is missing, broken or lacks an
// outlet stops the program with a message naming the file and the outlet, and exit status 1.
//
// The end of the desktop session is a request to terminate too. Before it ends (logging out,
// restarting, shutting down) the desktop asks the application, which asks its delegate as for
// any request to quit, with the desktop's leave to ask the user; a refusal cancels the end of
// the session. When the session then ends, the application ends with it, asking nothing more.
//
// A desktop may ask in two ways, and some (an X11 session whose session manager speaks XSMP,
// with a desktop portal beside it) ask in both for the same end of the session: its session
// manager wants its answer before the request returns, while the portal asks whether the
// session may end while the application's logout inhibition holds it, and waits. Both arrive
// at sessionWillEnd, one question is put to the user whatever came first, and its answer goes
// to both (see sessionWillEnd).

namespace platform {

class Application;

class ApplicationDelegate {
  public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationDidFinishLaunching() = 0;
    // false cancels the quit.
    virtual bool applicationShouldTerminate(Application& sender) = 0;
    // true: closing the last window asks to quit.
    virtual bool applicationShouldTerminateAfterLastWindowClosed(Application& sender) = 0;
    // Whether applicationShouldTerminate would put a question to the user now, rather than
    // answer at once. Before the session ends, the application asks the session manager for the
    // user's attention only when it would. By default it would.
    virtual bool applicationShouldTerminateAsksUser(Application& sender) {
        (void)sender;
        return true;
    }
    // The application ends at a signal, asking nothing: what it leaves undone, as a sentence
    // for stderr ("3 pending reminders were discarded."). By default nothing is said.
    virtual std::string applicationWillEndAtSignal(Application& sender) {
        (void)sender;
        return {};
    }
};

// The desktop's request before the session ends, as the application answers it.
class SessionEndRequest {
  public:
    virtual ~SessionEndRequest() = default;
    // Asks the desktop for the user's attention and waits for its answer: false when it allows
    // no question now.
    virtual bool requestInteraction() = 0;
    // Asks the desktop not to end the session.
    virtual void cancelSessionEnd() = 0;
    // Whether the session is held until the application answers or ends (a logout inhibition),
    // rather than answered when sessionWillEnd returns. Such a desktop does not end the
    // application with the session: once the session may end, the application ends itself.
    virtual bool holdsSession() const { return false; }
};

// The desktop asks whether the session may end while the application inhibits logging out
// (LogoutInhibitor.h): the inhibition holds the session while the user is asked, a refusal
// keeps it held, and once the session may end the application ends, which lets it go.
class InhibitedSessionEnd final : public SessionEndRequest {
  public:
    bool requestInteraction() override { return true; }
    void cancelSessionEnd() override {}
    bool holdsSession() const override { return true; }
};

class Application {
  public:
    // The application of this process, or null when there is none (yet).
    static Application* current();

    explicit Application(ApplicationDelegate* delegate);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    ApplicationDelegate* delegate() const { return delegate_; }
    // Asks the delegate; quits the event loop when it agrees. The menu's "terminate:" action.
    // Returns whether the application is terminating.
    bool terminate();
    // Watches `window`, the main window: when the delegate wants the application to end with
    // its last window, closing this one asks to terminate, and a refusal keeps it open. Other
    // windows (the info panel) only hide when closed. One window is watched at a time.
    void watchLastWindow(class Window& window);
    bool isTerminating() const { return terminating_; }

    // The session is about to end. When the delegate would ask and the desktop lets the user
    // be asked, the delegate decides as for terminate(), and a refusal cancels the end of the
    // session. Asking nothing, or agreeing, lets it end; the application then goes on running
    // until sessionDidEnd, unless the request holds the session, or one that does came while
    // the user was asked: then the application ends at once. A session that ends while the
    // desktop is deciding whether the user may be asked is not asked about.
    //
    // One question at a time: a request that comes while the delegate is deciding is not asked
    // again. One that holds the session waits for that answer (sessionWillEnd returns false at
    // once); one that must be answered now lets the session end where the question was put for
    // a request that holds it (the hold stands until the user answers), and otherwise cancels
    // the end of the session, which does not end under an open question to quit.
    // Returns whether the session may end, so far as this request is answered now.
    bool sessionWillEnd(SessionEndRequest& request);
    // The session ends now: the event loop ends at once, asking nothing.
    void sessionDidEnd();
    // Follows the desktop's session: its session manager's requests (on X11, XSMP's save and
    // die) reach sessionWillEnd and sessionDidEnd. Called once, by the program's main loop.
    void followSession();

  private:
    ApplicationDelegate* delegate_;
    bool terminating_ = false;
    bool askingToTerminate_ = false;
    // While the delegate decides on the session's end: whether the request it decides for, or
    // one that came meanwhile, holds the session.
    bool questionHoldsSession_ = false;
    bool heldRequestWaits_ = false;
    // Ends the application, asking nothing.
    void end();
    // Ends the event loop if one is running.
    void exitEventLoop();
    class CloseWatcher;
    std::unique_ptr<CloseWatcher> closeWatcher_;
    class SessionWatcher;
    std::unique_ptr<SessionWatcher> sessionWatcher_;
};

// Whether a graphical desktop can be reached: an X11 or Wayland display, or a Qt platform
// chosen explicitly (offscreen, minimal, ...). Without one, the failure says so in one sentence:
// "needs a graphical desktop: ...".
Result<void> haveDisplay();

// What the application brings to its main loop; the platform names none of it.
struct ApplicationDescription {
    std::string name;             // shown by the desktop and the sound server
    std::string desktopFileName;  // the desktop entry's name, without ".desktop"
    std::string mainInterfaceFile;
    std::string iconResource;  // the window icon, in the resources; empty: the toolkit's own
    ClassRegistry classes;     // what the main interface file may create
};

int applicationMain(int argc, char** argv, const ApplicationDescription& application);

}  // namespace platform
