#include "platform/qt/ClockChangeWatch.h"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/DateFormat.h"
#include "platform/Fatal.h"

namespace platform {

namespace {

void warn(const std::string& what, int error) {
    platform::warn(what + ": " + std::strerror(error));
}

void warnClockUnwatched(int error) {
    warn("cannot watch the wall clock; a time of day will not follow the clock when it is set",
         error);
}

// What a replacement of the zone file looks like in its directory: a file renamed over it (the
// desktop's way), made, written or removed in place, or its mode changed.
constexpr std::uint32_t kZoneFileEvents =
    IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_CLOSE_WRITE | IN_ATTRIB;

double systemWallClockOffset() {
    timespec wall{};
    timespec boot{};
    ::clock_gettime(CLOCK_REALTIME, &wall);
    ::clock_gettime(CLOCK_BOOTTIME, &boot);
    return static_cast<double>(wall.tv_sec - boot.tv_sec) +
           static_cast<double>(wall.tv_nsec - boot.tv_nsec) * 1e-9;
}

}  // namespace

ClockChangeWatch::SystemCalls ClockChangeWatch::realSystemCalls() {
    return {::timerfd_create, ::timerfd_settime, ::read, systemWallClockOffset};
}

ClockChangeWatch::ClockChangeWatch(const std::optional<std::string>& zoneFile,
                                   const SystemCalls& calls)
    : calls_(calls) {
    clockFd_ = calls_.timerfdCreate(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clockFd_ < 0 || !armClock()) {
        warnClockUnwatched(errno);
        if (clockFd_ >= 0) {
            ::close(clockFd_);
            clockFd_ = -1;
        }
    } else {
        reportedOffset_ = calls_.wallClockOffset();
        clockNotifier_ = std::make_unique<QSocketNotifier>(clockFd_, QSocketNotifier::Read);
        QObject::connect(clockNotifier_.get(), &QSocketNotifier::activated, clockNotifier_.get(),
                         [this] { onClockReadable(); });
    }

    if (!zoneFile || zoneFile->empty()) {
        return;
    }
    const std::size_t slash = zoneFile->rfind('/');
    const std::string directory = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : zoneFile->substr(0, slash);
    zoneName_ = slash == std::string::npos ? *zoneFile : zoneFile->substr(slash + 1);
    zoneFd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (zoneFd_ < 0 || ::inotify_add_watch(zoneFd_, directory.c_str(), kZoneFileEvents) < 0) {
        const int error = errno;
        warn("cannot watch " + directory + " for a change of the time zone (" + *zoneFile +
                 "); the clock will show a new zone only after a restart",
             error);
        if (zoneFd_ >= 0) {
            ::close(zoneFd_);
            zoneFd_ = -1;
        }
        return;
    }
    zoneNotifier_ = std::make_unique<QSocketNotifier>(zoneFd_, QSocketNotifier::Read);
    QObject::connect(zoneNotifier_.get(), &QSocketNotifier::activated, zoneNotifier_.get(),
                     [this] { onZoneDirectoryReadable(); });
}

ClockChangeWatch::~ClockChangeWatch() {
    // The notifiers go before the descriptors they watch are closed.
    clockNotifier_.reset();
    zoneNotifier_.reset();
    if (clockFd_ >= 0) {
        ::close(clockFd_);
    }
    if (zoneFd_ >= 0) {
        ::close(zoneFd_);
    }
}

void ClockChangeWatch::setChangeHandler(std::function<void()> changed) {
    changed_ = std::move(changed);
}

bool ClockChangeWatch::armClock() {
    // The end of time: it never expires, and only a change of the clock wakes it.
    itimerspec never{};
    never.it_value.tv_sec = std::numeric_limits<time_t>::max();
    return calls_.timerfdSettime(clockFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never,
                                 nullptr) == 0;
}

void ClockChangeWatch::onClockReadable() {
    std::uint64_t expirations = 0;
    const ssize_t got = calls_.read(clockFd_, &expirations, sizeof expirations);
    if (got < 0 && errno != ECANCELED) {
        return;  // EAGAIN: nothing happened after all
    }
    // Cancelled (or, impossibly, expired): armed again before anything else, so that a second
    // change is not missed. Not armed, it would never wake again: that is said, as when it
    // cannot be armed at the start, and this change is still told.
    if (!armClock()) {
        warnClockUnwatched(errno);
        clockNotifier_->setEnabled(false);
    }
    const double offset = calls_.wallClockOffset();
    if (std::fabs(offset - reportedOffset_) < kSmallestClockStep) {
        return;  // kept in step, not set: what is shown and placed stays right enough
    }
    reportedOffset_ = offset;
    report();
}

void ClockChangeWatch::onZoneDirectoryReadable() {
    alignas(inotify_event) char buffer[4096];
    bool zoneChanged = false;
    for (;;) {
        const ssize_t got = ::read(zoneFd_, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An overflowed queue may have dropped the event that mattered.
            if ((event->mask & IN_Q_OVERFLOW) != 0 ||
                (event->len > 0 && zoneName_ == event->name)) {
                zoneChanged = true;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (zoneChanged) {
        report();
    }
}

void ClockChangeWatch::report() {
    ++changeCount_;
    if (changed_) {
        changed_();
    }
}

std::unique_ptr<ClockChangeSource> makeClockChangeWatch() {
    // The zone is read once here, at start: a TZ that names nothing is said once.
    if (const std::optional<std::string> problem = timeZoneSettingProblem()) {
        warn(*problem + ": the clock shows UTC");
    }
    return std::make_unique<ClockChangeWatch>(timeZoneFile());
}

}  // namespace platform
