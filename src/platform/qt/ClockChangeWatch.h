#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ClockChange.h"

class QSocketNotifier;
struct itimerspec;

// The real source of "the wall clock or the zone changed", on the Qt event loop:
// - a timerfd on CLOCK_REALTIME, armed for the end of time with TFD_TIMER_ABSTIME and
//   TFD_TIMER_CANCEL_ON_SET: the kernel never lets it expire, but cancels it whenever the clock
//   is set (a read then fails with ECANCELED) and on resume from suspend; it is armed again at
//   once;
// - an inotify watch on the directory that holds the zone file (/etc/localtime, or the file TZ
//   names): the desktop replaces the file by renaming a new one over it, which a watch on the
//   file itself (or on the link, which it follows to the old zone file) never sees.
// Each readable descriptor is drained and reported once, so a burst of events is one change.
// A set clock is reported only once it has moved the wall clock by kSmallestClockStep or more
// since the last report: some hosts discipline a virtual machine's clock by setting it in steps
// of a fraction of a millisecond, several times a second, and each would otherwise redraw the
// window and place every time of day again.

namespace platform {

class ClockChangeWatch final : public ClockChangeSource {
  public:
    // The least movement of the wall clock, in seconds, that counts as setting it. A desktop's
    // time service steps the clock by far more (or slews it without setting it), a user by
    // seconds; what is smaller is the clock being kept in step, and a time of day placed again
    // at the next real change is at most this far off meanwhile.
    static constexpr double kSmallestClockStep = 0.02;

    // The system calls on the clock's descriptor. A test replaces them to see how it is made
    // and armed, and to have a read report a clock that was set: no test may set the clock.
    struct SystemCalls {
        int (*timerfdCreate)(int clockId, int flags);
        int (*timerfdSettime)(int fd, int flags, const itimerspec* value, itimerspec* old);
        ssize_t (*read)(int fd, void* buffer, std::size_t size);
        // The wall clock's lead over the boot clock, in seconds: what setting the clock moves.
        double (*wallClockOffset)();
    };
    static SystemCalls realSystemCalls();

    // Watches the wall clock, and the directory holding `zoneFile` when there is one. What
    // cannot be watched is said on stderr, and the rest goes on.
    explicit ClockChangeWatch(const std::optional<std::string>& zoneFile,
                              const SystemCalls& calls = realSystemCalls());
    ~ClockChangeWatch() override;
    ClockChangeWatch(const ClockChangeWatch&) = delete;
    ClockChangeWatch& operator=(const ClockChangeWatch&) = delete;

    void setChangeHandler(std::function<void()> changed) override;

    // The clock's timerfd (-1 when none could be made), and whether the zone is watched.
    int clockDescriptor() const { return clockFd_; }
    bool watchesZone() const { return zoneFd_ >= 0; }
    // How many changes it has reported.
    std::uint64_t changeCount() const { return changeCount_; }

  private:
    bool armClock();
    void onClockReadable();
    void onZoneDirectoryReadable();
    void report();

    SystemCalls calls_;
    int clockFd_ = -1;
    int zoneFd_ = -1;
    std::string zoneName_;  // the zone file's name in its directory
    std::unique_ptr<QSocketNotifier> clockNotifier_;
    std::unique_ptr<QSocketNotifier> zoneNotifier_;
    std::function<void()> changed_;
    std::uint64_t changeCount_ = 0;
    double reportedOffset_ = 0;  // wallClockOffset() when the clock was last taken as set
};

// The source for the application's Environment: the wall clock and the zone file the local
// time now comes from (timeZoneFile()).
std::unique_ptr<ClockChangeSource> makeClockChangeWatch();

}  // namespace platform
