#include "Reminder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/DateFormat.h"
#include "platform/Environment.h"

namespace {

// Twelve hours on the clock face: the step by which a time of day already past is moved on.
constexpr int kHalfDayHours = 12;

// Narrows to 32 bits the way two's-complement machine arithmetic wraps (defined in C++20).
int wrapTo32(std::int64_t value) {
    return static_cast<std::int32_t>(value);
}

// Where a time of day falls: the local clock reading it waits for, and the instant that names.
struct TimeOfDayPlace {
    platform::ClockReading reading;
    double instant;
};

// hr:min:sec today, moved on by 12 hours on the local clock face while it lies in the past, at
// most twice; none when the time of day does not name an instant. Past means before the second
// the clock shows now: the time the clock shows is due at once.
std::optional<TimeOfDayPlace> placeTimeOfDay(int hr, int min, int sec, double now) {
    // The same instant serves as "today" for the date and as "now" for the comparison, so a
    // reminder set at midnight cannot take its date from one day and its delay from the next.
    const double shownSecond = std::floor(now);
    std::optional<TimeOfDayPlace> place;
    // Each step is taken on the calendar, not by adding elapsed seconds: across a change of
    // daylight saving 12 hours on the clock are 11 or 13 hours of time.
    for (int step = 0; step <= 2; ++step) {
        const std::optional<platform::ClockReading> reading =
            platform::clockReadingOfTimeOfDay(hr, min, sec, now, step * kHalfDayHours);
        const std::optional<double> instant =
            reading ? platform::instantOfClockReading(*reading) : std::nullopt;
        if (!instant) {
            return std::nullopt;
        }
        place = TimeOfDayPlace{*reading, *instant};
        if (*instant >= shownSecond) {
            break;
        }
    }
    return place;
}

}  // namespace

Reminder::~Reminder() {
    if (timer_) {
        timer_->invalidate();
    }
}

Reminder& Reminder::setReminder(int hr, int min, int sec, platform::Timer::Action action,
                                const ReminderSettings& settings, const std::string& aString) {
    repeats_ = settings.repeats;
    relative_ = settings.relative;
    shouldEmitSound_ = settings.sound;
    shouldShowAlertPanel_ = settings.alertPanel;
    setStringValue(aString);

    // The old timer never fires again. Whoever is running its action still holds it through
    // the run loop, so letting go of it here is safe even from inside that action.
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }

    std::optional<double> timeInterval;
    namedReading_.reset();
    if (!relative_) {
        hours_ = hr;
        minutes_ = min;
        seconds_ = sec;
        // Due at the very instant the clock turns to the time of day: the fraction of the
        // second now counts, so it is neither early nor up to a second late.
        const double now = platform::now();
        if (const std::optional<TimeOfDayPlace> place = placeTimeOfDay(hr, min, sec, now)) {
            namedReading_ = place->reading;
            timeInterval = std::max(place->instant - now, 0.0);
        }
    } else {
        timeInterval = static_cast<double>(convertTimeToSeconds(hr, min, sec));
    }
    // A time of day that names no instant schedules nothing: the reminder reads as expired
    // rather than falling due at a meaningless moment.
    if (timeInterval) {
        timer_ = platform::Timer::scheduledTimerWithTimeInterval(
            *timeInterval, std::move(action), std::any(weak_from_this()), repeats_);
    }
    return *this;
}

void Reminder::followWallClock() {
    // A repeating time of day (which the editor never makes) counts its period in elapsed
    // time, as a delay does.
    if (relative_ || repeats_ || !namedReading_ || !getValid()) {
        return;
    }
    // Where the reading cannot be placed any more, the reminder keeps the instant it had.
    if (const std::optional<double> instant = platform::instantOfClockReading(*namedReading_)) {
        timer_->setFireDate(*instant);
    }
}

void Reminder::cancelReminder() {
    if (timer_) {
        timer_->invalidate();
    }
}

bool Reminder::getValid() const {
    return timer_ && timer_->isValid();
}

void Reminder::remainingTime(int& hr, int& min, int& sec) const {
    double timeInterval = 0.0;
    if (timer_ && timer_->isValid()) {
        timeInterval = timer_->timeIntervalSinceNow();
    }
    if (!relative_) {
        hr = hours_;
        min = minutes_;
        sec = seconds_;
        return;
    }
    if (timeInterval > 0) {
        // A delay is at most a 32-bit count of seconds; the bound only keeps the conversion
        // defined should the clock say otherwise.
        constexpr double kMax = std::numeric_limits<std::int32_t>::max();
        const int whole = timeInterval >= kMax ? std::numeric_limits<std::int32_t>::max()
                                               : static_cast<int>(timeInterval);
        convertSecondsToTime(whole, hr, min, sec);
    } else {
        hr = 0;
        min = 0;
        sec = 0;
    }
}

int Reminder::convertTimeToSeconds(int hr, int min, int sec) {
    // In 64 bits nothing overflows; the narrowing then wraps as 32-bit arithmetic would.
    return wrapTo32(std::int64_t{hr} * 3600 + std::int64_t{min} * 60 + sec);
}

void Reminder::convertSecondsToTime(int totalSeconds, int& hrs, int& mins, int& secs) {
    hrs = totalSeconds / 3600;
    mins = (totalSeconds % 3600) / 60;
    secs = totalSeconds % 60;
}

std::shared_ptr<Reminder> Reminder::fromTimer(const platform::Timer& source) {
    const auto* reminder = std::any_cast<std::weak_ptr<Reminder>>(&source.userInfo());
    return reminder ? reminder->lock() : nullptr;
}
