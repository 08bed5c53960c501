// The real source of "the wall clock or the zone changed": its CLOCK_REALTIME timerfd, as the
// kernel holds it, and what a cancelled read becomes (no test may set the machine's clock, so a
// read that reports a set clock is played by a stand-in for the system calls); and its watch on
// the zone file's directory, with a zone file of the test's own replaced by rename(2).
#include "platform/qt/ClockChangeWatch.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Environment.h"
#include "support/RealEnvironment.h"
#include "support/ScratchZoneFile.h"

namespace {

using platform::ClockChangeWatch;
using testing_support::RealEnvironment;
using testing_support::runEventLoopUntil;
using testing_support::ScratchZoneFile;

// The kernel's own account of a descriptor: /proc/self/fdinfo, "key: value" per line.
std::map<std::string, std::string> fdinfo(int fd) {
    std::map<std::string, std::string> fields;
    std::ifstream in("/proc/self/fdinfo/" + std::to_string(fd));
    for (std::string line; std::getline(in, line);) {
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            const auto start = line.find_first_not_of(" \t", colon + 1);
            fields[line.substr(0, colon)] = start == std::string::npos ? "" : line.substr(start);
        }
    }
    return fields;
}

TEST(ClockChangeWatch, TheClockTimerIsOnTheWallClockAndCancelledWhenItIsSet) {
    RealEnvironment env;
    ClockChangeWatch watch(std::nullopt);
    ASSERT_GE(watch.clockDescriptor(), 0);
    const auto info = fdinfo(watch.clockDescriptor());
    EXPECT_EQ(info.at("clockid"), std::to_string(CLOCK_REALTIME));
    // TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, which the kernel takes for CLOCK_REALTIME only.
    EXPECT_EQ(std::stoi(info.at("settime flags"), nullptr, 8),
              TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET);
    // Armed, for no time any reminder could name: "(seconds, nanoseconds)" from now.
    const std::string value = info.at("it_value");
    EXPECT_GT(std::stoll(value.substr(value.find('(') + 1)), 100LL * 365 * 86400) << value;
    EXPECT_FALSE(watch.watchesZone());
    // And left alone, it reports nothing.
    runEventLoopUntil([] { return false; }, 200);
    EXPECT_EQ(watch.changeCount(), 0u);
}

// A stand-in for the clock's system calls: the "timerfd" is an eventfd that the test makes
// readable, and a read answers what the kernel answers for a clock that was set.
struct FakeClockCalls {
    static inline int fd = -1;
    static inline int createdClock = -1;
    static inline std::vector<int> settimeFlags;
    static inline std::vector<itimerspec> settimeValues;
    static inline int readError = ECANCELED;
    static inline int settimeError = 0;  // what arming fails with; 0: it succeeds
    static inline double offset = 0;     // the wall clock's lead over the boot clock

    static double wallClockOffset() { return offset; }

    static int create(int clockId, int flags) {
        createdClock = clockId;
        fd = ::eventfd(
            0, (flags & TFD_NONBLOCK ? EFD_NONBLOCK : 0) | (flags & TFD_CLOEXEC ? EFD_CLOEXEC : 0));
        return fd;
    }
    static int settime(int, int flags, const itimerspec* value, itimerspec*) {
        settimeFlags.push_back(flags);
        settimeValues.push_back(*value);
        if (settimeError != 0) {
            errno = settimeError;
            return -1;
        }
        return 0;
    }
    static ssize_t read(int readFd, void* buffer, std::size_t size) {
        const ssize_t got = ::read(readFd, buffer, size);  // drains the eventfd
        if (got < 0) {
            return got;
        }
        errno = readError;
        return -1;
    }
    static void makeReadable() {
        const std::uint64_t one = 1;
        ASSERT_EQ(::write(fd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
    }
    static ClockChangeWatch::SystemCalls calls() {
        return {create, settime, read, wallClockOffset};
    }
};

TEST(ClockChangeWatch, ACancelledReadIsOneChangeAndTheTimerIsArmedAgain) {
    RealEnvironment env;
    FakeClockCalls::settimeFlags.clear();
    FakeClockCalls::settimeValues.clear();
    FakeClockCalls::offset = 1000.0;
    auto source = std::make_unique<ClockChangeWatch>(std::nullopt, FakeClockCalls::calls());
    ClockChangeWatch& watch = *source;
    env.environment.setClockChangeSource(std::move(source));
    int told = 0;
    const auto observer = platform::observeClockChanges([&] { ++told; });
    EXPECT_EQ(FakeClockCalls::createdClock, CLOCK_REALTIME);
    ASSERT_EQ(FakeClockCalls::settimeFlags.size(), 1u);

    FakeClockCalls::readError = ECANCELED;
    FakeClockCalls::offset += 0.5;  // set half a second on
    FakeClockCalls::makeReadable();
    runEventLoopUntil([&] { return told > 0; }, 5000);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(watch.changeCount(), 1u);
    ASSERT_EQ(FakeClockCalls::settimeFlags.size(), 2u) << "not armed again";
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(FakeClockCalls::settimeFlags[i], TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET);
        EXPECT_EQ(FakeClockCalls::settimeValues[i].it_value.tv_sec,
                  std::numeric_limits<time_t>::max());
        EXPECT_EQ(FakeClockCalls::settimeValues[i].it_interval.tv_sec, 0);
    }

    // Woken with nothing to read (EAGAIN): no change.
    FakeClockCalls::readError = EAGAIN;
    FakeClockCalls::makeReadable();
    runEventLoopUntil([] { return false; }, 200);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(FakeClockCalls::settimeFlags.size(), 2u);
    env.environment.setClockChangeSource(nullptr);
}

// Armed again after a cancel, the timer may fail to arm: it would never wake again. That is
// said as at the start, the change that cancelled it is still told, and it is not read again.
TEST(ClockChangeWatch, ATimerThatCannotBeArmedAgainIsSaid) {
    RealEnvironment env;
    FakeClockCalls::settimeFlags.clear();
    FakeClockCalls::settimeError = 0;
    FakeClockCalls::offset = 1000.0;
    ClockChangeWatch watch(std::nullopt, FakeClockCalls::calls());
    int told = 0;
    watch.setChangeHandler([&] { ++told; });

    FakeClockCalls::settimeError = EINVAL;
    FakeClockCalls::readError = ECANCELED;
    FakeClockCalls::offset += 0.5;
    ::testing::internal::CaptureStderr();
    FakeClockCalls::makeReadable();
    runEventLoopUntil([&] { return told > 0; }, 5000);
    const std::string said = ::testing::internal::GetCapturedStderr();
    FakeClockCalls::settimeError = 0;
    EXPECT_EQ(told, 1);
    EXPECT_NE(said.find("cannot watch the wall clock"), std::string::npos) << said;

    FakeClockCalls::offset += 0.5;
    FakeClockCalls::makeReadable();
    runEventLoopUntil([] { return false; }, 200);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(FakeClockCalls::settimeFlags.size(), 2u) << "read and armed again after all";
}

// A clock kept in step by small settings (a virtual machine's host sets it by half a
// millisecond ten times a second): each cancels the timer, which is armed again, but only once
// they add up to kSmallestClockStep since the last change is the clock taken as set. A setting
// back by as much counts too.
TEST(ClockChangeWatch, SettingsSmallerThanAStepAreNoChangeUntilTheyAddUpToOne) {
    RealEnvironment env;
    FakeClockCalls::settimeFlags.clear();
    FakeClockCalls::offset = 1000.0;
    ClockChangeWatch watch(std::nullopt, FakeClockCalls::calls());
    int told = 0;
    watch.setChangeHandler([&] { ++told; });
    FakeClockCalls::readError = ECANCELED;
    const double step = ClockChangeWatch::kSmallestClockStep;
    const auto setBy = [&](double seconds) {
        FakeClockCalls::offset += seconds;
        const std::size_t armed = FakeClockCalls::settimeFlags.size();
        FakeClockCalls::makeReadable();
        runEventLoopUntil([&] { return FakeClockCalls::settimeFlags.size() > armed; }, 5000);
    };
    for (int i = 0; i < 3; ++i) {
        setBy(0.3 * step);
    }
    EXPECT_EQ(told, 0) << "nine tenths of a step";
    setBy(0.2 * step);
    EXPECT_EQ(told, 1) << "more than a step, in four";
    setBy(step / 2);
    EXPECT_EQ(told, 1) << "half a step since the change";
    setBy(-1.6 * step);
    EXPECT_EQ(told, 2) << "a step back from the change";
    EXPECT_EQ(FakeClockCalls::settimeFlags.size(), 7u) << "armed again after every cancel";
}

TEST(ClockChangeWatch, AZoneFileRenamedOverIsOneChangeAndOtherFilesAreNone) {
    RealEnvironment env;
    ScratchZoneFile zone("Asia/Tokyo");
    // The clock's part is the stand-in, never set here: what is told is the zone alone, even
    // on a machine whose clock is set while the test runs.
    ClockChangeWatch watch(zone.path(), FakeClockCalls::calls());
    ASSERT_TRUE(watch.watchesZone());
    int told = 0;
    watch.setChangeHandler([&] { ++told; });

    // A file beside it comes and goes: not the zone.
    const std::string other = zone.path() + "-other";
    std::ofstream(other) << "x";
    ::unlink(other.c_str());
    runEventLoopUntil([] { return false; }, 200);
    EXPECT_EQ(told, 0);

    // The desktop's way: a new link renamed over the old one, seen on the directory though the
    // old link's target never changes.
    zone.replace("Europe/Berlin");
    runEventLoopUntil([&] { return told > 0; }, 5000);
    runEventLoopUntil([] { return false; }, 100);
    EXPECT_EQ(told, 1);
    zone.replace("America/New_York");
    runEventLoopUntil([&] { return told > 1; }, 5000);
    EXPECT_EQ(told, 2);
}

TEST(ClockChangeWatch, AZoneThatCannotBeWatchedIsSaidAndTheClockStillIs) {
    RealEnvironment env;
    ::testing::internal::CaptureStderr();
    ClockChangeWatch watch(std::string("/nonexistent-chimora-zones/localtime"));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(watch.watchesZone());
    EXPECT_GE(watch.clockDescriptor(), 0);
    EXPECT_NE(said.find("cannot watch /nonexistent-chimora-zones for a change of the time zone"),
              std::string::npos)
        << said;
}

// The C library takes a TZ that names nothing for UTC without a word: the watch made at start
// says so, once, and says nothing of a TZ that names a zone.
TEST(ClockChangeWatch, ATzThatNamesNoZoneIsSaidOnceAtStart) {
    RealEnvironment env;
    const char* const previous = std::getenv("TZ");
    const std::string kept = previous ? previous : "";
    for (const char* tz : {"Foo/Bar", ":/nonexistent", "/usr/share/zoneinfo", "Europe/Berlin"}) {
        SCOPED_TRACE(tz);
        ::setenv("TZ", tz, 1);
        ::testing::internal::CaptureStderr();
        const auto watch = platform::makeClockChangeWatch();
        const std::string said = ::testing::internal::GetCapturedStderr();
        if (std::string(tz) == "Europe/Berlin") {
            EXPECT_EQ(said, "");
        } else {
            EXPECT_NE(said.find(std::string("TZ=") + tz + " names no zone file"), std::string::npos)
                << said;
            EXPECT_NE(said.find("the clock shows UTC"), std::string::npos) << said;
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
        }
    }
    if (previous) {
        ::setenv("TZ", kept.c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
}

}  // namespace
