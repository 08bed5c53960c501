#pragma once

#include <cstdint>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "ModelCheckModel.h"

// The user actions of the randomized model check, and the generator that draws them from a
// seed. A step carries everything it needs, so that any subsequence of a session is a session
// too (the shrinker drops steps); what a step means may depend on the state it meets (a row
// pick is taken modulo the number of rows).

namespace app_test::model_check {

enum class Action {
    TypeMessage,    // text: the new message
    PickCell,       // which: matrix; value: tag
    EditField,      // which: field; text: what is typed before the edit ends
    MoveSlider,     // which: slider; value: where to
    Add,            // value: 1 from the menu, 0 with the button
    Replace,        // value: as Add
    Cancel,         // value: as Add
    Delete,         // value: as Add
    ClickRow,       // which: row pick, modulo the number of rows
    ClickNowhere,   // a click below the rows: no row selected
    Advance,        // seconds; answers: seeds the answers to due panels
    AdvanceToNext,  // to the next instant a reminder is due at (or 1 s); answers
    Jump,           // seconds in one jump, as a suspend; answers
    StepWallClock,  // seconds: the wall clock is set on (or back) by them; answers
    ChangeZone,     // which: the zone (kZones) the zone file is replaced by; answers
};

// The zones a session's zone file may be replaced by: whole, half and quarter hours, both
// hemispheres' daylight saving, and none.
inline constexpr const char* kZones[] = {
    "UTC",          "Europe/Berlin",   "Australia/Sydney", "America/New_York",
    "Asia/Kolkata", "Pacific/Chatham", "Asia/Tokyo",       "America/St_Johns",
};

struct Step {
    Action action = Action::Advance;
    int which = 0;
    int value = 0;
    std::string text;
    double seconds = 0;
    std::uint32_t answers = 0;
};

// splitmix64: the same numbers from the same seed everywhere.
class Random {
  public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    int between(int low, int high) { return low + below(high - low + 1); }
    bool chance(int percent) { return below(100) < percent; }

  private:
    std::uint64_t state_;
};

inline std::string randomMessage(Random& random, int serial) {
    // Markup, format directives and characters beyond ASCII: all shown exactly as typed.
    static const char* const pieces[] = {
        "<b>bold</b>",
        "100%",
        "%d",
        "%s %@",
        "%n%n",
        "&amp;",
        "<img src=\"x.png\">",
        "<i>",
        "50 %",
        "Tea",
        "\xc3\x84pfel",
        "\xe6\x97\xa5\xe6\x9c\xac",
        "  spaced  ",
        "%%",
        "{0}",
        "\\n",
        "<a href='y'>link</a>",
    };
    std::string message = "#" + std::to_string(serial);
    const int count = random.below(4);
    for (int i = 0; i < count; ++i) {
        message += ' ';
        message += pieces[random.below(static_cast<int>(std::size(pieces)))];
    }
    return message;
}

inline std::string randomFieldText(Random& random, int field) {
    // Digits of other scripts (Arabic-Indic, full-width), spaces around and inside a number,
    // and what is no number at all.
    static const char* const odd[] = {"",
                                      "-1",
                                      "-0",
                                      "+7",
                                      " 9",
                                      "7ab",
                                      "abc",
                                      "0005",
                                      "24",
                                      "60",
                                      "61",
                                      "99",
                                      "9999",
                                      "12345",
                                      "1e3",
                                      "0x10",
                                      "2 3",
                                      "   12",
                                      "\xd9\xa3",
                                      "\xd9\xa1\xd9\xa2",
                                      "\xef\xbc\x93",
                                      "\xe3\x80\x80\xef\xbc\x94\xef\xbc\x95"};
    if (random.chance(65)) {
        return std::to_string(random.between(0, kFieldMaximum[field] + 2));
    }
    return odd[random.below(static_cast<int>(std::size(odd)))];
}

// How far the wall clock is set: a few seconds (a small NTP step), minutes, hours (a clock set
// by hand, a wrong zone corrected) or days, on or back; on the quarter second, as the clock runs.
inline double randomWallStep(Random& random) {
    const int kind = random.below(100);
    double seconds = 0;
    if (kind < 35) {
        seconds = 0.25 * random.between(1, 40);
    } else if (kind < 65) {
        seconds = random.between(11, 3600);
    } else if (kind < 90) {
        seconds = 3600.0 * random.between(1, 14) + 0.25 * random.below(4);
    } else {
        seconds = random.between(86400, 3 * 86400);
    }
    return random.chance(50) ? seconds : -seconds;
}

// A delay that makes reminders fall due within a session: mostly seconds, some minutes.
inline double randomAdvance(Random& random) {
    const int kind = random.below(100);
    if (kind < 45) {
        return 0.25 * random.between(1, 8);
    }
    if (kind < 85) {
        return random.between(1, 30);
    }
    return random.between(31, 240) + 0.25 * random.below(4);
}

inline std::vector<Step> generateSession(std::uint64_t seed, int count) {
    Random random(seed);
    std::vector<Step> steps;
    steps.reserve(static_cast<std::size_t>(count));
    int serial = 0;
    const auto typeMessage = [&] {
        Step step;
        step.action = Action::TypeMessage;
        step.text = randomMessage(random, serial++);
        steps.push_back(std::move(step));
    };
    // A list command mostly comes after a click on a row, which enables it.
    const auto clickFirst = [&](int percent) {
        if (random.chance(percent)) {
            Step step;
            step.action = Action::ClickRow;
            step.which = random.below(1000);
            steps.push_back(std::move(step));
        }
    };
    while (static_cast<int>(steps.size()) < count) {
        Step step;
        const int roll = random.below(138);
        if (roll < 7) {
            step.action = Action::TypeMessage;
            step.text = randomMessage(random, serial++);
        } else if (roll < 23) {
            step.action = Action::PickCell;
            step.which = random.below(4);
            step.value = random.below(2);
        } else if (roll < 35) {
            step.action = Action::EditField;
            // Mostly seconds, so that relative reminders come round while the session runs.
            const int pick = random.below(100);
            step.which = pick < 60 ? kSeconds : pick < 85 ? kMinutes : kHours;
            step.text = randomFieldText(random, step.which);
        } else if (roll < 41) {
            step.action = Action::MoveSlider;
            step.which = random.below(3);
            step.value = random.between(0, step.which == kHours ? 2 : kFieldMaximum[step.which]);
        } else if (roll < 57) {
            // Mostly with a fresh message, as a user composes one reminder after another.
            if (random.chance(80)) {
                typeMessage();
            }
            step.action = Action::Add;
            step.value = random.below(2);
        } else if (roll < 63) {
            clickFirst(50);
            if (random.chance(50)) {
                typeMessage();
            }
            step.action = Action::Replace;
            step.value = random.below(2);
        } else if (roll < 68) {
            clickFirst(50);
            step.action = Action::Cancel;
            step.value = random.below(2);
        } else if (roll < 83) {
            clickFirst(60);
            step.action = Action::Delete;
            step.value = random.below(2);
        } else if (roll < 95) {
            step.action = Action::ClickRow;
            step.which = random.below(1000);
        } else if (roll < 97) {
            step.action = Action::ClickNowhere;
        } else if (roll < 123) {
            step.action = Action::Advance;
            step.seconds = randomAdvance(random);
        } else if (roll < 131) {
            step.action = Action::AdvanceToNext;
        } else if (roll < 133) {
            step.action = Action::Jump;
            step.seconds = random.between(300, 86400) + 0.25 * random.below(4);
        } else if (roll < 136) {
            step.action = Action::StepWallClock;
            step.seconds = randomWallStep(random);
        } else {
            step.action = Action::ChangeZone;
            step.which = random.below(static_cast<int>(std::size(kZones)));
        }
        step.answers = static_cast<std::uint32_t>(random.next());
        steps.push_back(std::move(step));
    }
    steps.resize(static_cast<std::size_t>(count));
    return steps;
}

// Seconds as the reports show them: "12.25 s".
inline std::string secondsText(double seconds) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << seconds << " s";
    return out.str();
}

inline std::string describe(const Step& step) {
    static const char* const matrices[4][2] = {
        {"absolute", "relative"}, {"once", "repeats"}, {"no beep", "beep"}, {"no panel", "panel"}};
    static const char* const fields[3] = {"hours", "minutes", "seconds"};
    const char* const by = step.value ? " (menu item)" : " (button)";
    const std::string answers = " (answers " + std::to_string(step.answers) + ")";
    switch (step.action) {
        case Action::TypeMessage:
            return "type message \"" + step.text + "\"";
        case Action::PickCell:
            return std::string("pick ") + matrices[step.which][step.value];
        case Action::EditField:
            return std::string("type \"") + step.text + "\" in " + fields[step.which] +
                   " and end editing";
        case Action::MoveSlider:
            return std::string("move ") + fields[step.which] + " slider to " +
                   std::to_string(step.value);
        case Action::Add:
            return std::string("add") + by;
        case Action::Replace:
            return std::string("replace") + by;
        case Action::Cancel:
            return std::string("cancel") + by;
        case Action::Delete:
            return std::string("delete") + by;
        case Action::ClickRow:
            return "click row " + std::to_string(step.which) + " modulo the rows";
        case Action::ClickNowhere:
            return "click below the rows";
        case Action::Advance:
            return "advance " + secondsText(step.seconds) + answers;
        case Action::AdvanceToNext:
            return "advance to the next due instant" + answers;
        case Action::Jump:
            return "jump " + secondsText(step.seconds) + answers;
        case Action::StepWallClock:
            return "set the wall clock by " + secondsText(step.seconds) + answers;
        case Action::ChangeZone:
            return std::string("change the zone to ") + kZones[step.which] + answers;
    }
    return "?";
}

}  // namespace app_test::model_check
