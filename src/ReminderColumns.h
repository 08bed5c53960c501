#pragma once

#include <array>
#include <string_view>

// The reminders table's seven columns, told apart by their identifiers: the one list of them.
// The main interface file names the same identifiers on its table (a test holds it to this list);
// the controller looks each asked-for column up here, in this order, and gives the image columns
// their image cells at launch.
enum class ReminderColumn { message, expired, time, kind, repeats, sound, panel };

struct ReminderColumnInfo {
    std::string_view identifier;
    ReminderColumn column;
    bool showsImage;
};

inline constexpr std::array<ReminderColumnInfo, 7> kReminderColumns = {{
    {"reminder", ReminderColumn::message, false},
    {"expired", ReminderColumn::expired, true},
    {"time", ReminderColumn::time, false},
    {"absolute_relative", ReminderColumn::kind, true},
    {"once_repeats", ReminderColumn::repeats, true},
    {"sound", ReminderColumn::sound, true},
    {"alert_panel", ReminderColumn::panel, true},
}};
