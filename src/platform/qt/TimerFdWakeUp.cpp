#include "platform/qt/TimerFdWakeUp.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include <QSocketNotifier>

#include "platform/Fatal.h"
#include "platform/qt/LastWords.h"

namespace platform {

namespace {

// Past this (about 3 million years) a deadline means "never": time_t and the kernel need not
// represent it.
constexpr double kNeverDeadline = 1e14;

// A timer that cannot be set would leave every timer of the program silent: that cannot go on.
void setTimer(int fd, const itimerspec& deadline) {
    if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &deadline, nullptr) != 0) {
        fatal(std::string("cannot set a timer: ") + std::strerror(errno));
    }
}

}  // namespace

TimerFdWakeUp::TimerFdWakeUp() {
    fd_ = timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
        cannotGoOn(std::string("cannot create a timer (") + std::strerror(errno) + ").");
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                     [this] { onReadable(); });
}

TimerFdWakeUp::~TimerFdWakeUp() {
    notifier_.reset();  // before the fd it watches is closed
    ::close(fd_);
}

void TimerFdWakeUp::arm(double elapsedDeadline) {
    if (!(elapsedDeadline < kNeverDeadline)) {
        disarm();
        return;
    }
    itimerspec deadline{};
    if (elapsedDeadline > 0.0) {
        const double seconds = std::floor(elapsedDeadline);
        // Rounded up, so the kernel never wakes before the due time.
        auto nanoseconds = static_cast<long>(std::ceil((elapsedDeadline - seconds) * 1e9));
        auto wholeSeconds = static_cast<time_t>(seconds);
        if (nanoseconds >= 1'000'000'000L) {
            nanoseconds -= 1'000'000'000L;
            ++wholeSeconds;
        }
        deadline.it_value.tv_sec = wholeSeconds;
        deadline.it_value.tv_nsec = nanoseconds;
    }
    if (deadline.it_value.tv_sec == 0 && deadline.it_value.tv_nsec == 0) {
        // All zero would disarm; any instant in the past wakes at once.
        deadline.it_value.tv_nsec = 1;
    }
    setTimer(fd_, deadline);
}

void TimerFdWakeUp::disarm() {
    // Setting a zero time also clears an expiry not yet read, so the fd is quiet.
    setTimer(fd_, itimerspec{});
}

void TimerFdWakeUp::setFireHandler(std::function<void()> fire) {
    fire_ = std::move(fire);
}

void TimerFdWakeUp::onReadable() {
    // Read first, whatever happens next: an expired timerfd stays readable until read, and
    // would wake every pass of the event loop (and of a panel's nested one).
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(fd_, &expirations, sizeof expirations);
    if (got != static_cast<ssize_t>(sizeof expirations)) {
        return;  // EAGAIN: disarmed or re-armed since the notifier saw it
    }
    ++wakeCount_;
    if (fire_) {
        fire_();
    }
}

std::unique_ptr<WakeUp> makeTimerFdWakeUp() {
    return std::make_unique<TimerFdWakeUp>();
}

}  // namespace platform
