#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QDateTime>
#include <QTimeZone>

#include "Reminder.h"
#include "platform/Controls.h"
#include "platform/DateFormat.h"

// The reference model of the randomized model check (ModelCheck_test.cpp): what the main window
// should show after any sequence of user actions, worked out on its own from the rules of the
// editor, the list operations and the timing of reminders, without asking the controller. The
// driver applies each action to the model and to the real controller and compares them.
//
// Instants are on the clock's elapsed() scale; the wall clock is that plus an offset, which a
// step of the wall clock changes. Local time is the model's own zone, read through Qt's time
// zone database rather than the C library's, so that a zone the program failed to read again
// shows as a difference.

namespace app_test::model_check {

// Matrices and time pairs, by index.
enum MatrixIndex { kAbsoluteRelative = 0, kRepeatOnOff = 1, kSoundOnOff = 2, kPanelOnOff = 3 };
enum FieldIndex { kHours = 0, kMinutes = 1, kSeconds = 2 };
inline constexpr std::array<int, 3> kFieldMaximum = {23, 59, 60};

// What a time field's text spells, read here on its own for the texts the steps type (see
// randomFieldText): ASCII, Arabic-Indic (U+0660..U+0669) and full-width (U+FF10..U+FF19)
// digits, an optional sign before them, ASCII and ideographic (U+3000) spaces around them. Any
// other text, or a number of more than nine digits (no step types one), spells none.
inline std::optional<int> numberOfFieldText(const std::string& text) {
    std::vector<int> digits;  // -1 for a space, -2 for '+', -3 for '-', -4 for anything else
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = [&](std::size_t k) {
            return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u;
        };
        if (text[i] >= '0' && text[i] <= '9') {
            digits.push_back(text[i] - '0');
            i += 1;
        } else if (text[i] == ' ' || text[i] == '+' || text[i] == '-') {
            digits.push_back(text[i] == ' ' ? -1 : text[i] == '+' ? -2 : -3);
            i += 1;
        } else if (byte(0) == 0xd9 && byte(1) >= 0xa0 && byte(1) <= 0xa9) {
            digits.push_back(static_cast<int>(byte(1) - 0xa0));
            i += 2;
        } else if (byte(0) == 0xef && byte(1) == 0xbc && byte(2) >= 0x90 && byte(2) <= 0x99) {
            digits.push_back(static_cast<int>(byte(2) - 0x90));
            i += 3;
        } else if (byte(0) == 0xe3 && byte(1) == 0x80 && byte(2) == 0x80) {
            digits.push_back(-1);
            i += 3;
        } else {
            digits.push_back(-4);
            i += 1;
        }
    }
    std::size_t begin = 0;
    std::size_t end = digits.size();
    while (begin < end && digits[begin] == -1) {
        ++begin;
    }
    while (end > begin && digits[end - 1] == -1) {
        --end;
    }
    int sign = 1;
    if (begin < end && (digits[begin] == -2 || digits[begin] == -3)) {
        sign = digits[begin] == -3 ? -1 : 1;
        ++begin;
    }
    if (begin == end || end - begin > 9) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = begin; i < end; ++i) {
        if (digits[i] < 0) {
            return std::nullopt;
        }
        value = value * 10 + digits[i];
    }
    return sign * value;
}

inline constexpr const char* kZeroDelay = "Relative Delay time must be greater than zero!";
inline constexpr const char* kNothingToReplace = "Nothing to replace!";
inline constexpr const char* kNothingToCancel = "Nothing to cancel!";
inline constexpr const char* kNothingToDelete = "Nothing to delete!";

struct ModelReminder {
    std::weak_ptr<Reminder> identity;  // the real reminder, once the driver has seen it
    bool identified = false;
    int serial = 0;  // the order of creation, for messages
    std::string message;
    bool relative = false;
    bool repeats = false;
    bool sound = false;
    bool panel = false;
    int hr = 0, min = 0, sec = 0;      // as the fields gave them
    std::optional<long long> reading;  // a time of day's date and time on the local clock face
    bool pending = false;
    double due = 0;       // the next firing, while pending
    double origin = 0;    // a repeating reminder fires at origin + n * interval
    double interval = 0;  //
    long long period = 0;
    unsigned long long sequence = 0;  // the order of scheduling: first among timers due at once
};

struct EditorModel {
    std::string message;
    std::array<std::string, 3> fieldText;
    std::array<int, 3> slider{};
    std::array<int, 3> sliderMinimum{};
    std::array<int, 3> sliderMaximum{};
    std::array<int, 4> tag{};  // the selected tag of each matrix
    bool absoluteEnabled = true;
    bool repeatsEnabled = false;
    bool listActionsEnabled = false;
};

class Model {
  public:
    std::vector<ModelReminder> reminders;
    int selected = -1;
    EditorModel editor;
    int beeps = 0;
    std::vector<std::string> warnings;  // refusals, in order, since the driver last looked
    double wallOffset = 0;              // wall clock = elapsed + wallOffset
    int nextSerial = 0;

    explicit Model(const char* zone = "UTC") { setZone(zone); }

    void setZone(const char* zone) { zone_ = QTimeZone(QByteArray(zone)); }
    bool zoneValid() const { return zone_.isValid(); }

    // ---- Editor gestures ----

    void pickCell(int matrix, int tag) {
        if ((matrix == kAbsoluteRelative && tag == 0 && !editor.absoluteEnabled) ||
            (matrix == kRepeatOnOff && tag == 1 && !editor.repeatsEnabled)) {
            return;  // a disabled cell takes no click
        }
        // Every click on an enabled cell sends the matrix's action, also on the cell that is
        // selected already.
        editor.tag[matrix] = tag;
        if (matrix == kAbsoluteRelative) {
            if (tag == 0) {
                if (editor.tag[kRepeatOnOff] == 1) {
                    ++beeps;
                    editor.tag[kRepeatOnOff] = 0;
                }
                editor.repeatsEnabled = false;
            } else {
                editor.repeatsEnabled = true;
            }
        } else if (matrix == kRepeatOnOff) {
            if (tag == 0) {
                editor.absoluteEnabled = true;
            } else {
                if (editor.tag[kAbsoluteRelative] == 0) {
                    ++beeps;
                    editor.tag[kAbsoluteRelative] = 1;
                }
                editor.absoluteEnabled = false;
            }
        }
    }

    // Typing `text` (the field keeps at most `maxLength` characters) and ending the edit.
    void editField(int field, const std::string& text, int maxLength) {
        const std::string typed = text.substr(0, static_cast<std::size_t>(maxLength));
        const std::optional<int> value = numberOfFieldText(typed);
        if (value && *value >= 0 && *value <= kFieldMaximum[field]) {
            setSlider(field, *value);
            editor.fieldText[field] = platform::formatTwoDigits(*value);
        } else {
            editor.fieldText[field] = platform::formatTwoDigits(editor.slider[field]);
        }
        ++beeps;
    }

    void moveSlider(int field, int value) {
        setSlider(field, value);
        editor.fieldText[field] = platform::formatTwoDigits(editor.slider[field]);
    }

    // ---- Table ----

    void clickRow(int row, double now) {
        selected = row;
        updateControls(now);
    }

    // ---- List operations ----

    // False when refused. A new reminder has no identity until the driver gives it one.
    bool add(int rowIndex, double now) {
        const bool repeats = editor.tag[kRepeatOnOff] != 0;
        const bool relative = editor.tag[kAbsoluteRelative] != 0;
        // The fields always hold two digits the editor took.
        const int hr = numberOfFieldText(editor.fieldText[kHours]).value_or(-1);
        const int min = numberOfFieldText(editor.fieldText[kMinutes]).value_or(-1);
        const int sec = numberOfFieldText(editor.fieldText[kSeconds]).value_or(-1);
        if (relative && hr == 0 && min == 0 && sec == 0) {
            refuse(kZeroDelay);
            return false;
        }
        ModelReminder r;
        r.serial = nextSerial++;
        r.message = editor.message;
        r.relative = relative;
        r.repeats = repeats;
        r.sound = editor.tag[kSoundOnOff] != 0;
        r.panel = editor.tag[kPanelOnOff] != 0;
        r.hr = hr;
        r.min = min;
        r.sec = sec;
        if (const std::optional<double> delay = delayOf(r, now)) {
            r.pending = true;
            const double first = std::max(*delay, 0.0);
            r.due = now + first;
            r.origin = r.due;
            r.interval = repeats ? std::max(first, 0.1) : first;
            r.sequence = ++sequence_;
        }
        if (rowIndex >= 0) {
            reminders.insert(reminders.begin() + rowIndex, std::move(r));
            selected = rowIndex;
        } else {
            reminders.push_back(std::move(r));
            selected = static_cast<int>(reminders.size()) - 1;
        }
        return true;
    }

    void replaceSelected(double now) {
        const int row = selected;
        if (row < 0 || row >= static_cast<int>(reminders.size())) {
            refuse(kNothingToReplace);
            return;
        }
        if (!add(row, now)) {
            return;
        }
        deleteAt(row + 1, now);
        selected = row;
        updateControls(now);
    }

    void cancelSelected(double now) {
        if (selected < 0) {
            refuse(kNothingToCancel);
            return;
        }
        cancelAt(selected, now);
    }

    void deleteSelected(double now) {
        if (selected < 0) {
            refuse(kNothingToDelete);
            return;
        }
        deleteAt(selected, now);
    }

    void cancelAt(int index, double now) {
        reminders[static_cast<std::size_t>(index)].pending = false;
        updateControls(now);
    }

    // Removes the reminder at `index`; its identity goes to `removed`.
    void deleteAt(int index, double now) {
        const int before = selected;
        removed.push_back(reminders[static_cast<std::size_t>(index)].identity);
        reminders.erase(reminders.begin() + index);
        if (before < 0 || reminders.empty()) {
            selected = -1;
        } else {
            selected = std::max(before - 1, 0);
        }
        updateControls(now);
    }

    // ---- Falling due ----

    // The reminder at `index` fires with the clock at `now`: the beep, and a one-shot expires
    // while a repeating one moves on to the first point of its grid after now (periods missed
    // during a jump collapse into this one firing).
    void fire(int index, double now) {
        ModelReminder& r = reminders[static_cast<std::size_t>(index)];
        if (r.sound) {
            ++beeps;
        }
        if (!r.repeats) {
            r.pending = false;
            return;
        }
        long long next = r.period + 1;
        const auto behind = static_cast<long long>(std::floor((now - r.origin) / r.interval));
        next = std::max(next, behind + 1);
        while (r.origin + static_cast<double>(next) * r.interval <= now) {
            ++next;
        }
        while (next > r.period + 1 && r.origin + static_cast<double>(next - 1) * r.interval > now) {
            --next;
        }
        r.period = next;
        r.due = r.origin + static_cast<double>(next) * r.interval;
        // It keeps its place in the order of scheduling among timers due at one instant.
    }

    // ---- The wall clock and the zone ----

    // The wall clock moves by `seconds`; elapsed time does not.
    void stepWallClock(double seconds) { wallOffset += seconds; }

    // After the wall clock or the zone changed: each pending time of day (never a repeating
    // one) falls due at the first instant its reading shows on the clock now, which may have
    // passed; a delay keeps its due instant.
    void followWallClock() {
        for (ModelReminder& r : reminders) {
            if (!r.pending || r.relative || r.repeats || !r.reading) {
                continue;
            }
            r.due = static_cast<double>(firstInstantReading(*r.reading)) - wallOffset;
            r.origin = r.due;
            r.period = 0;
        }
    }

    // "%H:%M:%S" of the local clock at wall-clock instant `wall`.
    std::string clockText(double wall) const {
        const long long reading = clockReading(static_cast<long long>(std::floor(wall)));
        const long long ofDay = reading - floorDiv(reading, 86400) * 86400;
        return platform::formatTime(static_cast<int>(ofDay / 3600),
                                    static_cast<int>(ofDay / 60 % 60),
                                    static_cast<int>(ofDay % 60));
    }

    // The earliest due instant of a pending reminder.
    std::optional<double> nextDue() const {
        std::optional<double> next;
        for (const ModelReminder& r : reminders) {
            if (r.pending && (!next || r.due < *next)) {
                next = r.due;
            }
        }
        return next;
    }

    // ---- What the window shows ----

    void remaining(const ModelReminder& r, double now, int& h, int& m, int& s) const {
        if (!r.relative) {
            h = r.hr;
            m = r.min;
            s = r.sec;
            return;
        }
        const double left = r.pending ? r.due - now : 0.0;
        const int whole = left > 0 ? static_cast<int>(left) : 0;
        Reminder::convertSecondsToTime(whole, h, m, s);
    }

    std::string timeText(const ModelReminder& r, double now) const {
        int h = 0, m = 0, s = 0;
        remaining(r, now, h, m, s);
        return platform::formatTime(h, m, s);
    }

    void updateControls(double now) {
        if (reminders.empty()) {
            editor.listActionsEnabled = false;
            return;
        }
        if (selected < 0 || selected >= static_cast<int>(reminders.size())) {
            return;
        }
        const ModelReminder& r = reminders[static_cast<std::size_t>(selected)];
        editor.listActionsEnabled = true;
        editor.message = r.message;
        if (r.repeats) {
            editor.tag[kRepeatOnOff] = 1;
        } else {
            editor.tag[kRepeatOnOff] = 0;
            editor.absoluteEnabled = true;
        }
        if (r.relative) {
            editor.tag[kAbsoluteRelative] = 1;
            editor.repeatsEnabled = true;
        } else {
            editor.absoluteEnabled = true;
            editor.repeatsEnabled = false;
            editor.tag[kAbsoluteRelative] = 0;
        }
        editor.tag[kSoundOnOff] = r.sound ? 1 : 0;
        editor.tag[kPanelOnOff] = r.panel ? 1 : 0;
        int time[3] = {0, 0, 0};
        if (r.pending) {
            remaining(r, now, time[0], time[1], time[2]);
        }
        for (int field = 0; field < 3; ++field) {
            editor.fieldText[field] = platform::formatTwoDigits(time[field]);
        }
        for (int field = 0; field < 3; ++field) {
            setSlider(field, time[field]);
        }
    }

    // The identities of every reminder removed so far (pruned of those already destroyed).
    std::vector<std::weak_ptr<Reminder>> removed;

  private:
    void refuse(const char* message) {
        ++beeps;
        warnings.emplace_back(message);
    }

    void setSlider(int field, int value) {
        editor.slider[field] =
            std::clamp(value, editor.sliderMinimum[field], editor.sliderMaximum[field]);
    }

    // The first delay of a new reminder (from the exact instant now, fraction and all), or
    // none when its time of day names no instant. A time of day keeps its reading.
    std::optional<double> delayOf(ModelReminder& r, double now) const {
        if (r.relative) {
            return Reminder::convertTimeToSeconds(r.hr, r.min, r.sec);
        }
        if (r.hr < 0 || r.hr > 23 || r.min < 0 || r.min > 59 || r.sec < 0 || r.sec > 60) {
            return std::nullopt;
        }
        // 12 hours on the clock face at a time, at most twice, while it lies before the second
        // the clock shows: each step is a later reading of the local clock, found on the clock
        // itself, so a change of daylight saving in between moves nothing.
        const double wall = now + wallOffset;
        const auto shownSecond = static_cast<long long>(std::floor(wall));
        const long long today = clockReading(shownSecond);
        const long long midnight = floorDiv(today, 86400) * 86400;
        long long at = 0;
        for (int step = 0; step <= 2; ++step) {
            r.reading = midnight + (r.hr + 12LL * step) * 3600 + r.min * 60LL + r.sec;
            at = firstInstantReading(*r.reading);
            if (at >= shownSecond) {
                break;
            }
        }
        return static_cast<double>(at) - wall;
    }

    static long long floorDiv(long long a, long long b) {
        return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
    }

    // What the local clock reads at `t`, as seconds counted on a calendar without time zones:
    // a date's midnight is a whole multiple of 86400.
    long long clockReading(long long t) const {
        const QDateTime instant = QDateTime::fromSecsSinceEpoch(t, QTimeZone::utc());
        return t + zone_.offsetFromUtc(instant);
    }

    // The first instant at which the local clock reads `reading` or later: the one instant that
    // reads it on an ordinary day, the first of two where the clocks go back, and the jump where
    // they go forward over it. Read off the clock a quarter of an hour at a time; across a
    // quarter where the offset changes, second by second.
    long long firstInstantReading(long long reading) const {
        const auto offset = [this](long long t) { return clockReading(t) - t; };
        long long t = reading - 15 * 3600;  // no zone is 15 hours ahead: the clock reads earlier
        for (;;) {
            const long long next = t + 900;
            if (offset(t) != offset(next)) {
                for (long long second = t + 1; second <= next; ++second) {
                    if (clockReading(second) >= reading) {
                        return second;
                    }
                }
            } else if (clockReading(next) >= reading) {
                // One offset throughout: the clock reads `reading` at reading - offset.
                return std::max(t + 1, reading - offset(t));
            }
            t = next;
        }
    }

    QTimeZone zone_;
    unsigned long long sequence_ = 0;
};

}  // namespace app_test::model_check
