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

}  // namespace

int ReminderController::numberOfRowsInTableView(platform::TableView&) {
    return static_cast<int>(reminderArray.size());
}

platform::CellValue ReminderController::objectValueForTableColumn(
    platform::TableView&, const platform::TableColumn& column, int rowIndex) {
    const ReminderColumn* which = nullptr;
    for (const ReminderColumnInfo& info : kReminderColumns) {
        if (column.identifier() == info.identifier) {
            which = &info.column;
            break;
        }
    }
    // An unknown column, or a row the table should not have asked for, shows nothing.
    if (which == nullptr || rowIndex < 0 ||
        static_cast<std::size_t>(rowIndex) >= reminderArray.size()) {
        return {};
    }
    const Reminder& reminder = *reminderArray[static_cast<std::size_t>(rowIndex)];

    switch (*which) {
        case ReminderColumn::message:
            return reminder.stringValue();
        case ReminderColumn::expired:
            return imageNamed(reminder.getValid(), PLATFORM_TRANSLATE_NOOP("Image", "Valid"),
                              PLATFORM_TRANSLATE_NOOP("Image", "Expired"));
        case ReminderColumn::time: {
            int hr = 0;
            int min = 0;
            int sec = 0;
            reminder.remainingTime(hr, min, sec);
            return platform::formatTime(hr, min, sec);
        }
        case ReminderColumn::kind:
            return imageNamed(reminder.getRelative(),
                              PLATFORM_TRANSLATE_NOOP("Image", "RelativeTime"),
                              PLATFORM_TRANSLATE_NOOP("Image", "AbsoluteTime"));
        case ReminderColumn::repeats:
            return imageNamed(reminder.getRepeats(), PLATFORM_TRANSLATE_NOOP("Image", "RepeatOn"),
                              PLATFORM_TRANSLATE_NOOP("Image", "RepeatOff"));
        case ReminderColumn::sound:
            return imageNamed(reminder.shouldEmitSound(),
                              PLATFORM_TRANSLATE_NOOP("Image", "SoundOn"),
                              PLATFORM_TRANSLATE_NOOP("Image", "SoundOff"));
        case ReminderColumn::panel:
            return imageNamed(reminder.shouldShowAlertPanel(),
                              PLATFORM_TRANSLATE_NOOP("Image", "PanelOn"),
                              PLATFORM_TRANSLATE_NOOP("Image", "PanelOff"));
    }
    platform::fatal("a reminders column of no known kind");
}

void ReminderController::reloadData() {
    // Each field reads the clock afresh, as each is formatted on its own reading of the date.
    dayField->setStringValue(platform::uppercase(platform::formatDate(platform::now(), "%a")));
    dateField->setStringValue(platform::formatDate(platform::now(), "%d"));
    monthField->setStringValue(platform::uppercase(platform::formatDate(platform::now(), "%b")));
    timeField->setStringValue(platform::formatDate(platform::now(), "%H:%M:%S"));
    remindersTable->reloadData();
}
