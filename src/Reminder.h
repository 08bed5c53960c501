#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/DateFormat.h"
#include "platform/Timer.h"

// One reminder: its message, when it falls due (a time of day, or a delay from the moment it
// is set), whether it repeats, beeps or raises a panel, and the timer that makes it fall due.
// It holds no list and knows no window: the controller keeps reminders and acts on them.
//
// Reminders are always held by std::shared_ptr (create them with std::make_shared). The timer
// carries a weak reference back to its reminder as its user info; whoever handles the timer
// locks it, and so keeps the reminder alive for as long as it works on it.

// How a reminder behaves, as the editor's four matrices set it.
struct ReminderSettings {
    bool repeats = false;     // fires again every period until expired
    bool relative = false;    // a delay from now rather than a time of day
    bool sound = false;       // beeps when it falls due
    bool alertPanel = false;  // raises the due panel when it falls due
};

class Reminder : public std::enable_shared_from_this<Reminder> {
  public:
    Reminder() = default;
    ~Reminder();
    Reminder(const Reminder&) = delete;
    Reminder& operator=(const Reminder&) = delete;

    // Stores the settings and the message and schedules a new timer calling `action`, replacing
    // any earlier one, which never fires again. An absolute reminder (not relative) falls due
    // at hr:min:sec today on the local wall clock, at the instant the clock turns to it, moved
    // on by 12 hours on the clock face while that lies before the second shown now, at most
    // twice; a relative one hr:min:sec from now. A time of day
    // keeps its clock reading across a daylight-saving change: one the clock skips that day
    // falls due as the clocks jump, one it shows twice at the first of the two. If the time of
    // day does not resolve, no timer is scheduled and the reminder reads as not valid.
    Reminder& setReminder(int hr, int min, int sec, platform::Timer::Action action,
                          const ReminderSettings& settings, const std::string& aString);
    // The same, with the four settings one by one.
    Reminder& setReminder(int hr, int min, int sec, platform::Timer::Action action,
                          bool repeatsValue, bool relativeValue, bool soundValue,
                          bool alertPanelValue, const std::string& aString) {
        return setReminder(hr, min, sec, std::move(action),
                           ReminderSettings{.repeats = repeatsValue,
                                            .relative = relativeValue,
                                            .sound = soundValue,
                                            .alertPanel = alertPanelValue},
                           aString);
    }

    // The wall clock was set or the time zone changed. A pending time of day moves to the
    // instant at which the local clock now shows the date and time it named when it was set
    // (at once, as one missed, if that has passed); a delay keeps counting elapsed time.
    void followWallClock();

    // Stops the timer, if there is one; the reminder keeps it.
    void cancelReminder();
    // Whether the timer can still fire: false with no timer.
    bool getValid() const;

    // The time to show: the time of day set for an absolute reminder; for a relative one the
    // whole seconds left until it next fires, or 0, 0, 0 when none are left or it cannot fire.
    void remainingTime(int& hr, int& min, int& sec) const;

    const std::string& stringValue() const { return reminderString_; }
    void setStringValue(const std::string& aString) { reminderString_ = aString; }

    bool getRelative() const { return relative_; }
    bool getRepeats() const { return repeats_; }
    bool shouldEmitSound() const { return shouldEmitSound_; }
    bool shouldShowAlertPanel() const { return shouldShowAlertPanel_; }
    void setRelative(bool relativeValue) { relative_ = relativeValue; }
    void setRepeats(bool repeatsValue) { repeats_ = repeatsValue; }

    // hr * 3600 + min * 60 + sec, wrapping around in 32 bits as signed arithmetic on the
    // machine does, for values outside the editor's ranges.
    static int convertTimeToSeconds(int hr, int min, int sec);
    // Splits a count of seconds; hours are not wrapped at 24.
    static void convertSecondsToTime(int totalSeconds, int& hrs, int& mins, int& secs);

    // The reminder a timer of this class carries, or null when it is gone.
    static std::shared_ptr<Reminder> fromTimer(const platform::Timer& source);

  private:
    int hours_ = 0;
    int minutes_ = 0;
    bool relative_ = false;
    std::string reminderString_;
    bool repeats_ = false;
    int seconds_ = 0;
    bool shouldEmitSound_ = false;
    bool shouldShowAlertPanel_ = false;
    std::shared_ptr<platform::Timer> timer_;
    // The date and time on the local clock face that a time of day falls due at, as it was
    // worked out when the reminder was set.
    std::optional<platform::ClockReading> namedReading_;
};
