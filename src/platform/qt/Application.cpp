#include "platform/Application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include "platform/Controls.h"

namespace platform {

namespace {

Application* sharedApplication = nullptr;

std::string_view environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string_view(value) : std::string_view();
}

}  // namespace

// Turns the close of the main window into a request to terminate, which the delegate may
// refuse; the window then stays open.
class Application::CloseWatcher final : public QObject {
  public:
    CloseWatcher(Application& application, QWidget* window)
        : application_(application), window_(window) {
        window_->installEventFilter(this);
    }
    ~CloseWatcher() override {
        if (window_) {
            window_->removeEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Close) {
            return false;
        }
        if (application_.isTerminating()) {
            return false;
        }
        ApplicationDelegate* const delegate = application_.delegate();
        if (!delegate || !delegate->applicationShouldTerminateAfterLastWindowClosed(application_)) {
            return false;
        }
        if (application_.terminate()) {
            return false;
        }
        event->ignore();
        return true;
    }

  private:
    Application& application_;
    const QPointer<QWidget> window_;
};

Application* Application::current() {
    return sharedApplication;
}

Application::Application(ApplicationDelegate* delegate) : delegate_(delegate) {
    sharedApplication = this;
}

Application::~Application() {
    closeWatcher_.reset();
    if (sharedApplication == this) {
        sharedApplication = nullptr;
    }
}

bool Application::terminate() {
    if (terminating_) {
        return true;
    }
    // A second request while the delegate is still deciding on the first (its confirmation
    // panel is open) is not a new question: it is refused, and the first answer decides.
    if (askingToTerminate_) {
        return false;
    }
    bool agreed = true;
    if (delegate_) {
        askingToTerminate_ = true;
        agreed = delegate_->applicationShouldTerminate(*this);
        askingToTerminate_ = false;
    }
    if (!agreed) {
        return false;
    }
    terminating_ = true;
    // Only a running event loop is ended: asked with none running, Qt would make every event
    // loop started later return at once.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
    return true;
}

void Application::watchLastWindow(Window& window) {
    closeWatcher_.reset();
    closeWatcher_ = std::make_unique<CloseWatcher>(*this, window.widget());
}

Result<void> haveDisplay() {
    const bool x11 = !environmentValue("DISPLAY").empty();
    const bool wayland = !environmentValue("WAYLAND_DISPLAY").empty();
    const std::string_view chosen = environmentValue("QT_QPA_PLATFORM");

    if (chosen.empty()) {
        if (x11 || wayland) {
            return {};
        }
        return Failure{
            "needs a graphical desktop: no display was found (neither DISPLAY nor "
            "WAYLAND_DISPLAY is set)."};
    }
    // QT_QPA_PLATFORM lists platforms to try, "name[:options]" separated by ';'. Only xcb and
    // wayland need a display server; any other (offscreen, minimal, vnc, ...) runs without.
    bool wantsX11 = false;
    std::size_t start = 0;
    while (start <= chosen.size()) {
        const std::size_t end = std::min(chosen.find(';', start), chosen.size());
        std::string_view entry = chosen.substr(start, end - start);
        entry = entry.substr(0, entry.find(':'));
        start = end + 1;
        if (entry.empty()) {
            continue;
        }
        if (entry == "xcb") {
            wantsX11 = true;
            if (x11) {
                return {};
            }
        } else if (entry.substr(0, 7) == "wayland") {
            if (wayland) {
                return {};
            }
        } else {
            return {};
        }
    }
    return Failure{wantsX11
                       ? "needs a graphical desktop: no display was found (DISPLAY is not set)."
                       : "needs a graphical desktop: no display was found (WAYLAND_DISPLAY "
                         "is not set)."};
}

}  // namespace platform
