// The reminders table's data source and the once-a-second refresh of the clock and the table.
// Every cell is worked out afresh from its reminder when the table asks; the table asks only
// for the cells it shows, so a tick costs the same however long the list is.
#include "ReminderController.h"

#include <string_view>

#include "Reminder.h"
#include "ReminderColumns.h"
#include "platform/DateFormat.h"
#include "platform/Environment.h"
#include "platform/Fatal.h"
#include "platform/Image.h"
#include "platform/Translation.h"

namespace {

platform::CellValue imageNamed(bool condition, std::string_view ifTrue, std::string_view ifFalse) {
    return platform::Image::imageNamed(condition ? ifTrue : ifFalse);
}

// Which of the reminders columns `column` is; null for an identifier of none of them.
const ReminderColumn* reminderColumnOf(const platform::TableColumn& column) {
    for (const ReminderColumnInfo& info : kReminderColumns) {
        if (column.identifier() == info.identifier) {
            return &info.column;
        }
    }
    return nullptr;
}

// The label of the editor's cell that stands for `flag` in `matrix` (its tag is the flag), as
// the editor shows it in the user's language.
std::string cellTitle(const platform::Matrix* matrix, bool flag) {
    const platform::Cell* cell = matrix ? matrix->cellWithTag(flag ? 1 : 0) : nullptr;
    return cell ? cell->title() : std::string();
}

// What is left of `reminder`'s time, as its Time cell shows it.
std::string timeLeft(const Reminder& reminder) {
    int hr = 0;
    int min = 0;
    int sec = 0;
    reminder.remainingTime(hr, min, sec);
    return platform::formatTime(hr, min, sec);
}

}  // namespace

int ReminderController::numberOfRowsInTableView(platform::TableView&) {
    return static_cast<int>(reminders_.size());
}

platform::CellValue ReminderController::objectValueForTableColumn(
    platform::TableView&, const platform::TableColumn& column, int rowIndex) {
    const ReminderColumn* which = reminderColumnOf(column);
    const std::shared_ptr<Reminder> row = reminderAtRow(rowIndex);
    // An unknown column, or a row the table should not have asked for, shows nothing.
    if (which == nullptr || row == nullptr) {
        return {};
    }
    const Reminder& reminder = *row;

    switch (*which) {
        case ReminderColumn::message:
            return reminder.stringValue();
        case ReminderColumn::expired:
            return imageNamed(reminder.getValid(), "Valid", "Expired");
        case ReminderColumn::time:
            return timeLeft(reminder);
        case ReminderColumn::kind:
            return imageNamed(reminder.getRelative(), "RelativeTime", "AbsoluteTime");
        case ReminderColumn::repeats:
            return imageNamed(reminder.getRepeats(), "RepeatOn", "RepeatOff");
        case ReminderColumn::sound:
            return imageNamed(reminder.shouldEmitSound(), "SoundOn", "SoundOff");
        case ReminderColumn::panel:
            return imageNamed(reminder.shouldShowAlertPanel(), "PanelOn", "PanelOff");
    }
    platform::fatal("a reminders column of no known kind");
}

std::string ReminderController::accessibleTextForTableColumn(platform::TableView&,
                                                             const platform::TableColumn& column,
                                                             int rowIndex) {
    const ReminderColumn* which = reminderColumnOf(column);
    const std::shared_ptr<Reminder> row = reminderAtRow(rowIndex);
    // A text cell is read by its text; an image is read as words.
    if (which == nullptr || row == nullptr || *which == ReminderColumn::message ||
        *which == ReminderColumn::time) {
        return {};
    }
    return spokenWords(*row, *which);
}

std::string ReminderController::spokenWords(const Reminder& reminder, ReminderColumn column) const {
    // An image is read as the words the editor shows for the same setting, so what is heard in
    // the list is what the editor says.
    switch (column) {
        case ReminderColumn::message:
            return reminder.stringValue();
        case ReminderColumn::time:
            return timeLeft(reminder);
        case ReminderColumn::expired:
            return reminder.getValid() ? platform::translate("ReminderController", "Pending")
                                       : platform::translate("ReminderController", "Expired");
        case ReminderColumn::kind:
            return cellTitle(absoluteRelativeMatrix, reminder.getRelative());
        case ReminderColumn::repeats:
            return cellTitle(repeatOnOffMatrix, reminder.getRepeats());
        case ReminderColumn::sound:
            return cellTitle(soundOnOffMatrix, reminder.shouldEmitSound());
        case ReminderColumn::panel:
            return cellTitle(panelOnOffMatrix, reminder.shouldShowAlertPanel());
    }
    platform::fatal("a reminders column of no known kind");
}

void ReminderController::announceSelectedRow(std::string said) {
    const std::shared_ptr<Reminder> row = selectedReminder();
    if (row == nullptr) {
        return;
    }
    std::string words = row->stringValue().empty() ? std::string() : row->stringValue() + ", ";
    words += spokenWords(*row, ReminderColumn::time);
    for (const ReminderColumn setting : {ReminderColumn::kind, ReminderColumn::repeats,
                                         ReminderColumn::sound, ReminderColumn::panel}) {
        words += ", " + spokenWords(*row, setting);
    }
    replacePlaceholder(said, "%1", words);
    addButton->announce(said);
}

void ReminderController::reloadData() {
    // Each field reads the clock afresh, as each is formatted on its own reading of the date.
    dayField->setStringValue(platform::uppercase(platform::formatDate(platform::now(), "%a")));
    dateField->setStringValue(platform::formatDate(platform::now(), "%d"));
    monthField->setStringValue(platform::uppercase(platform::formatDate(platform::now(), "%b")));
    timeField->setStringValue(platform::formatDate(platform::now(), "%H:%M:%S"));
    remindersTable->reloadData();
}
