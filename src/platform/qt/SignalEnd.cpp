#include "platform/qt/SignalEnd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <utility>

#include <QSocketNotifier>

#include "platform/Application.h"
#include "platform/Fatal.h"

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP};

// How long the event loop has to end the program once a signal came: a main loop that does not
// run (a toolkit waiting for ever) or an end that hangs must not keep the program alive.
constexpr unsigned kGraceSeconds = 5;

// Where the handler writes the signal's number; the event loop reads it.
int signalWriteEnd = -1;
// The first signal that came, for the grace period's end.
volatile std::sig_atomic_t firstSignal = 0;

extern "C" void onGraceOver(int) {
    std::signal(firstSignal, SIG_DFL);
    std::raise(firstSignal);
}

extern "C" void onEndingSignal(int signal) {
    const int savedErrno = errno;
    if (firstSignal == 0) {
        firstSignal = signal;
        std::signal(SIGALRM, onGraceOver);
        ::alarm(kGraceSeconds);
    }
    const auto byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to handle.
    [[maybe_unused]] const ssize_t written = ::write(signalWriteEnd, &byte, 1);
    errno = savedErrno;
}

void setDisposition(void (*handler)(int)) {
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kEndingSignals) {
        sigaction(signal, &action, nullptr);
    }
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGTERM:
            return "SIGTERM";
        case SIGINT:
            return "SIGINT";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "a signal";
    }
}

}  // namespace

SignalEnd::SignalEnd() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        // Without the pipe the signals keep their default action: the program dies at once.
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    signalWriteEnd = pipe_[1];
    setDisposition(onEndingSignal);
}

SignalEnd::~SignalEnd() {
    notifier_.reset();
    if (pipe_[0] >= 0) {
        setDisposition(SIG_DFL);
        signalWriteEnd = -1;
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
    if (endedBy_ != 0) {
        std::fflush(nullptr);
        std::raise(endedBy_);
    }
}

void SignalEnd::listen() {
    if (pipe_[0] < 0 || notifier_) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { signalled(); });
}

void SignalEnd::signalled() {
    unsigned char byte = 0;
    if (::read(pipe_[0], &byte, 1) != 1 || endedBy_ != 0) {
        return;
    }
    endedBy_ = byte;
    // Ending takes a moment (a panel to close, the desktop to be told); one more signal means
    // now.
    setDisposition(SIG_DFL);
    notifier_->setEnabled(false);

    std::string message = std::string("ended by ") + signalName(endedBy_) + ".";
    Application* const application = Application::current();
    if (application && application->delegate()) {
        if (const std::string left =
                application->delegate()->applicationWillEndAtSignal(*application);
            !left.empty()) {
            message += " " + left;
        }
    }
    warn(message);
    if (application) {
        // Every event loop ends, an open panel's among them, and none that starts later runs.
        application->sessionDidEnd();
    }
}

}  // namespace platform
