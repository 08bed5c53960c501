#include "platform/Application.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QPointer>
#include <QSessionManager>
#include <QThread>
#include <QWidget>

#include "platform/Controls.h"
#include "platform/Environment.h"
#include "platform/RunLoop.h"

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

// The toolkit's session management, turned into the application's own requests: one of the
// two ways a desktop asks before the session ends (the other is a logout inhibition's query,
// InhibitedSessionEnd).
//
// On X11 Qt speaks XSMP with the session manager. Its request to save (commitDataRequest) is
// the question before the session ends; Qt answers the session manager (interaction done, save
// done, cancelled or not) once the handler returns, keeping the restart command it registered.
// The session manager's Die reaches the application object as the toolkit's request to quit
// (QEvent::Quit), which would otherwise close every window and so ask the delegate once more,
// with the session already ending; it ends the event loop instead. Wayland sessions have no
// session manager here: nothing arrives.
class Application::SessionWatcher final : public QObject {
  public:
    explicit SessionWatcher(Application& application) : application_(application) {
        QCoreApplication* const toolkit = QCoreApplication::instance();
        toolkit->installEventFilter(this);
        if (auto* const gui = qobject_cast<QGuiApplication*>(toolkit)) {
            // Direct: the session manager's answer is sent when the handler returns.
            connect(
                gui, &QGuiApplication::commitDataRequest, this,
                [this](QSessionManager& manager) { commitData(manager); }, Qt::DirectConnection);
        }
    }
    ~SessionWatcher() override {
        if (QCoreApplication* const toolkit = QCoreApplication::instance()) {
            toolkit->removeEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit) {
            return false;
        }
        application_.sessionDidEnd();
        return true;
    }

  private:
    class Request final : public SessionEndRequest {
      public:
        explicit Request(QSessionManager& manager) : manager_(manager) {}
        // Qt asks for interaction and runs an event loop until the session manager grants it
        // (or refuses it, or cancels the shutdown meanwhile).
        bool requestInteraction() override { return manager_.allowsInteraction(); }
        void cancelSessionEnd() override { manager_.cancel(); }

      private:
        QSessionManager& manager_;
    };

    void commitData(QSessionManager& manager) {
        Request request(manager);
        application_.sessionWillEnd(request);
    }

    Application& application_;
};

Application* Application::current() {
    return sharedApplication;
}

Application::Application(ApplicationDelegate* delegate) : delegate_(delegate) {
    sharedApplication = this;
}

Application::~Application() {
    sessionWatcher_.reset();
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
    end();
    return true;
}

void Application::exitEventLoop() {
    // Only a running event loop is ended: asked with none running, Qt would make every event
    // loop started later return at once.
    if (QThread::currentThread()->loopLevel() > 0) {
        QCoreApplication::exit(0);
    }
}

bool Application::sessionWillEnd(SessionEndRequest& request) {
    if (terminating_) {
        return true;
    }
    if (askingToTerminate_) {
        // The user is already answering a question to quit, and that answer decides.
        if (request.holdsSession()) {
            heldRequestWaits_ = true;
            return false;
        }
        // The question was put for a request that holds the session: it stays held until the
        // user answers, and this one has nothing to add.
        if (questionHoldsSession_) {
            return true;
        }
        // Otherwise the session does not end under the open question.
        request.cancelSessionEnd();
        return false;
    }
    if (!delegate_ || !delegate_->applicationShouldTerminateAsksUser(*this)) {
        if (request.holdsSession()) {
            end();
        }
        return true;
    }
    askingToTerminate_ = true;
    questionHoldsSession_ = request.holdsSession();
    heldRequestWaits_ = false;
    bool allowed = false;
    {
        // The wait for the desktop runs an event loop; no timer fires in it, so no due panel
        // opens before the question. What falls due meanwhile fires after.
        std::optional<RunLoop::ModalScope> modal;
        if (Environment::isInstalled()) {
            modal.emplace(Environment::current().runLoop());
        }
        allowed = request.requestInteraction();
    }
    // No leave to ask: the session ends, as it would have without the question. Nor is a
    // session asked about that ended during the wait (the session manager's Die).
    const bool agreed = !allowed || terminating_ || delegate_->applicationShouldTerminate(*this);
    const bool held = questionHoldsSession_ || heldRequestWaits_;
    askingToTerminate_ = false;
    questionHoldsSession_ = false;
    heldRequestWaits_ = false;
    if (terminating_) {
        return true;
    }
    if (!agreed) {
        request.cancelSessionEnd();
        return false;
    }
    // A desktop that holds the session lets it go only as the application ends.
    if (held) {
        end();
    }
    return true;
}

void Application::sessionDidEnd() {
    end();
}

void Application::end() {
    terminating_ = true;
    exitEventLoop();
}

void Application::followSession() {
    if (!sessionWatcher_) {
        sessionWatcher_ = std::make_unique<SessionWatcher>(*this);
    }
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
