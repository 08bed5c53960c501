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

  private:
    ApplicationDelegate* delegate_;
    bool terminating_ = false;
    bool askingToTerminate_ = false;
    class CloseWatcher;
    std::unique_ptr<CloseWatcher> closeWatcher_;
};

// Whether a graphical desktop can be reached: an X11 or Wayland display, or a Qt platform
// chosen explicitly (offscreen, minimal, ...). Without one, the failure says so in one sentence
// that the application's name begins: "needs a graphical desktop: ...".
Result<void> haveDisplay();

// What the application brings to its main loop; the platform names none of it.
struct ApplicationDescription {
    std::string name;             // shown by the desktop and in start-up errors
    std::string desktopFileName;  // the desktop entry's name, without ".desktop"
    std::string mainInterfaceFile;
    std::string iconResource;  // the window icon, in the resources; empty: the toolkit's own
    ClassRegistry classes;     // what the main interface file may create
};

int applicationMain(int argc, char** argv, const ApplicationDescription& application);

}  // namespace platform
