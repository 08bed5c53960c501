// The main window's controller: its wiring, the start and end of the application, the list
// operations and the handling of a reminder that falls due. The editor's rules live in
// ReminderControllerEditor.cpp, the table's data source and the refresh in
// ReminderControllerTable.cpp.
#include "ReminderController.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "Reminder.h"
#include "ReminderColumns.h"
#include "platform/DateFormat.h"
#include "platform/Image.h"
#include "platform/LogoutInhibitor.h"
#include "platform/Notifications.h"
#include "platform/Panels.h"
#include "platform/Timer.h"
#include "platform/Translation.h"
#include "platform/WallClockTicker.h"

using platform::Control;
using platform::NibBindings;

namespace {

// The flag a matrix's selected cell stands for: the low byte of its tag, 0 when none is
// selected.
bool selectedFlag(const platform::Matrix* matrix) {
    const platform::Cell* cell = matrix ? matrix->selectedCell() : nullptr;
    return cell != nullptr && (cell->tag() & 0xff) != 0;
}

std::string warningTitle() {
    return platform::translate("ReminderController", "Chimora Warning");
}

// The longest message a reminder takes, in characters. The message field takes a paste of any
// length, so nothing is cut without a word; Add and Replace refuse a longer one and say why.
constexpr std::size_t kLongestMessage = 10000;

// The characters (Unicode code points) of UTF-8 text.
std::size_t characterCount(const std::string& utf8) {
    return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

}  // namespace

void ReminderController::describeBindings(NibBindings& bindings) {
    bind(bindings);

    bindings.action("addReminder:", [this](Control* sender) { addReminder(sender); })
        .action("replaceReminder:", [this](Control* sender) { replaceReminder(sender); })
        .action("cancelSelectedReminder:",
                [this](Control* sender) { cancelSelectedReminder(sender); })
        .action("deleteSelectedReminder:",
                [this](Control* sender) { deleteSelectedReminder(sender); })
        .action("setAbsoluteOrRelative:",
                [this](Control* sender) { setAbsoluteOrRelative(sender); })
        .action("setOnceOrRepeats:", [this](Control* sender) { setOnceOrRepeats(sender); })
        .action("setSoundOrPanel:", [this](Control*) { describeEditorChoices(); })
        .action("takeIntValueFrom:", [this](Control* sender) { takeIntValueFrom(sender); })
        .action("showWindow:", [this](Control* sender) { showWindow(sender); });
}

// ---- Start and end --------------------------------------------------------------------------

void ReminderController::applicationDidFinishLaunching() {
    reminders_.clear();

    remindersTable->setDataSource(this);
    remindersTable->setAction([this](Control*) { updateControls(); });
    for (const ReminderColumnInfo& info : kReminderColumns) {
        platform::TableColumn* column = remindersTable->tableColumnWithIdentifier(info.identifier);
        if (info.showsImage && column != nullptr) {
            column->setDataCell(platform::DataCell::image);
        }
        // The time column is kept wide enough for a time in two-digit fields.
        if (info.column == ReminderColumn::time && column != nullptr) {
            column->setWidestText(platform::formatTime(0, 0, 0));
        }
    }
    remindersTable->sizeLastColumnToFit();

    // The clock and the matrices never take the keyboard focus; the matrices are reached with
    // their cells' mnemonics and still act on a click.
    timeField->setRefusesFirstResponder(true);
    absoluteRelativeMatrix->setRefusesFirstResponder(true);
    repeatOnOffMatrix->setRefusesFirstResponder(true);
    soundOnOffMatrix->setRefusesFirstResponder(true);
    panelOnOffMatrix->setRefusesFirstResponder(true);

    // First state: a time of day, once (repeating is not offered for a time of day), beep and
    // alert panel on.
    absoluteRelativeMatrix->selectCell(absoluteRelativeMatrix->cellWithTag(0));
    repeatOnOffMatrix->selectCell(repeatOnOffMatrix->cellWithTag(0));
    if (platform::Cell* repeatsCell = repeatOnOffMatrix->cellWithTag(1)) {
        repeatsCell->setEnabled(false);
    }
    soundOnOffMatrix->selectCell(soundOnOffMatrix->cellWithTag(1));
    panelOnOffMatrix->selectCell(panelOnOffMatrix->cellWithTag(1));
    describeEditorChoices();

    hoursField->setDelegate(this);
    minutesField->setDelegate(this);
    secondsField->setDelegate(this);

    // A time of day and the clock follow the wall clock when it is set or the zone changes.
    clockChangeObservation_ = platform::observeClockChanges([this] { wallClockChanged(); });

    // The window's first frame shows the date and time, not the interface file's placeholders.
    reloadData();
    mainWindow->makeKeyAndOrderFront();
    // The miniwindow image is read once the first frame is on the screen: that frame does not
    // draw it, and its TIFF reader and libraries take a few milliseconds to load (read sooner,
    // a Wayland window's first frame waits for them). A missing or unreadable image leaves the
    // window with the application's icon.
    mainWindow->afterFirstFrame(
        [this] { mainWindow->setMiniwindowImage(platform::Image::fromFile("RoveRavir.tiff")); });

    // The run loop holds the refresh timer; it ticks until the process ends. It ticks as the
    // wall clock's second turns, the first time on the next whole second, so the clock shows
    // each second as it begins.
    platform::WallClockTicker::scheduledTicker(0.0, [this] { reloadData(); });
}

bool ReminderController::applicationShouldTerminateAsksUser(platform::Application&) {
    return !reminders_.empty();
}

bool ReminderController::applicationShouldTerminate(platform::Application& sender) {
    if (!applicationShouldTerminateAsksUser(sender)) {
        return true;
    }
    platform::beep();
    // Escape or closing the panel answers No: Chimora keeps running.
    const int answer = platform::runAlertPanel(
        warningTitle(),
        platform::translate(
            "ReminderController",
            "There are still reminders in the list.\nAre you sure you want to quit?"),
        platform::translate("ReminderController", "Quit"),
        platform::translate("ReminderController", "No"), std::nullopt,
        platform::kAlertAlternateReturn);
    if (answer == platform::kAlertAlternateReturn) {
        // The request may have come from closing the window: bring it back.
        showWindow(nullptr);
        return false;
    }
    return true;
}

std::string ReminderController::applicationWillEndAtSignal(platform::Application&) {
    // Said on stderr, to whoever sent the signal: not translated, as the program's other
    // messages there are not.
    const int pending = pendingReminderCount();
    if (pending == 0) {
        return "No reminder was pending.";
    }
    return pending == 1 ? "1 pending reminder was discarded."
                        : std::to_string(pending) + " pending reminders were discarded.";
}

bool ReminderController::applicationShouldTerminateAfterLastWindowClosed(platform::Application&) {
    return true;
}

void ReminderController::showWindow(Control*) {
    mainWindow->makeKeyAndOrderFront();
}

void ReminderController::pendingRemindersMayHaveChanged() {
    if (pendingCountDue_) {
        return;
    }
    pendingCountDue_ = true;
    // Counting is linear in the list, so a hundred adds in one pass count once. While a panel
    // is open no timer fires: a reminder whose due panel waits for an answer still holds the
    // session until it is answered.
    platform::Timer::scheduledTimerWithTimeInterval(
        0.0, [this](platform::Timer&) { announcePendingReminders(); }, {}, false);
}

int ReminderController::pendingReminderCount() const {
    return static_cast<int>(std::count_if(
        reminders_.begin(), reminders_.end(),
        [](const std::shared_ptr<Reminder>& reminder) { return reminder->getValid(); }));
}

void ReminderController::announcePendingReminders() {
    pendingCountDue_ = false;
    const int pending = pendingReminderCount();
    if (pending == announcedPending_) {
        return;
    }
    announcedPending_ = pending;
    if (pending == 0) {
        platform::releaseLogout();
        return;
    }
    // The desktop shows this to the user who logs out.
    platform::inhibitLogout(
        pending == 1 ? platform::translate("ReminderController", "1 reminder is still pending")
                     : platform::translate("ReminderController", "%n reminders are still pending",
                                           nullptr, pending));
}

// ---- List operations ------------------------------------------------------------------------

void ReminderController::refuse(const std::string& message) {
    platform::beep();
    platform::runAlertPanel(warningTitle(), message,
                            platform::translate("ReminderController", "OK"));
}

void ReminderController::endTimeFieldEdits() {
    // A shortcut leaves the focus where it was, so a field may still hold what was typed: it is
    // checked (and refused, if it must be) as Return would, before the command reads it.
    hoursField->endEditing();
    minutesField->endEditing();
    secondsField->endEditing();
    // Text put in without a keystroke (an assistive tool sets a field's text whole) has had no
    // end of editing: text that spells no number at all is refused now, with the beep.
    for (const TimePair& pair : timePairs()) {
        if (!pair.field->intValue()) {
            takeFieldValue(pair);
            platform::beep();
        }
    }
}

void ReminderController::replacePlaceholder(std::string& text, std::string_view placeholder,
                                            const std::string& value) {
    if (const auto at = text.find(placeholder); at != std::string::npos) {
        text.replace(at, placeholder.size(), value);
    }
}

void ReminderController::addReminder(Control* sender) {
    endTimeFieldEdits();
    if (addReminder(sender, -1)) {
        announceSelectedRow(platform::translate("ReminderController", "Added: %1"));
    }
}

bool ReminderController::addReminder(Control*, int rowIndex) {
    const ReminderSettings settings{.repeats = selectedFlag(repeatOnOffMatrix),
                                    .relative = selectedFlag(absoluteRelativeMatrix),
                                    .sound = selectedFlag(soundOnOffMatrix),
                                    .alertPanel = selectedFlag(panelOnOffMatrix)};
    // The commands end the fields' edits first, so each holds a number; one that did not would
    // stand for its slider's value, as its refusal would show.
    const auto valueOf = [](const TimePair& pair) {
        return pair.field->intValue().value_or(pair.slider->intValue());
    };
    const std::array<TimePair, 3> pairs = timePairs();
    const int hr = valueOf(pairs[0]);
    const int min = valueOf(pairs[1]);
    const int sec = valueOf(pairs[2]);

    if (settings.relative && hr == 0 && min == 0 && sec == 0) {
        refuse(platform::translate("ReminderController",
                                   "Relative Delay time must be greater than zero!"));
        return false;
    }
    // A NUL (pasted from elsewhere) is shown by the field as a blank, and would cut the text
    // wherever it goes as a C string (a notification, a screen reader): the reminder keeps the
    // message as the field shows it, a space in its place.
    std::string message = reminderMessageField->stringValue();
    std::replace(message.begin(), message.end(), '\0', ' ');
    if (const std::size_t length = characterCount(message); length > kLongestMessage) {
        std::string text = platform::translate(
            "ReminderController",
            "The message is too long: it has %1 characters, and a reminder's message can have "
            "at most %2.");
        replacePlaceholder(text, "%1", std::to_string(length));
        replacePlaceholder(text, "%2", std::to_string(kLongestMessage));
        refuse(text);
        return false;
    }

    auto reminder = std::make_shared<Reminder>();
    reminder->setReminder(
        hr, min, sec, [this](platform::Timer& timer) { reminderDue(timer); }, settings, message);

    // Callers never pass a row beyond the end; one that did would append.
    int row = rowIndex;
    if (rowIndex >= 0 && static_cast<std::size_t>(rowIndex) <= reminders_.size()) {
        reminders_.insert(reminders_.begin() + rowIndex, std::move(reminder));
    } else {
        reminders_.push_back(std::move(reminder));
        row = static_cast<int>(reminders_.size()) - 1;
    }
    // The table learns of the new row before it is selected: a table selects only rows it
    // knows, and an appended row is new to it.
    remindersTable->reloadData();
    remindersTable->selectRow(row, false);
    pendingRemindersMayHaveChanged();
    return true;
}

void ReminderController::replaceReminder(Control* sender) {
    endTimeFieldEdits();
    const int row = remindersTable->selectedRow();
    // Held here: the delete below lets go of the list's reference.
    const std::shared_ptr<Reminder> oldReminder = selectedReminder();
    if (oldReminder == nullptr) {
        refuse(platform::translate("ReminderController", "Nothing to replace!"));
        return;
    }
    if (!addReminder(sender, row)) {
        return;
    }
    deleteReminderIdenticalTo(oldReminder);
    remindersTable->selectRow(row, false);
    updateControls();
    announceSelectedRow(platform::translate("ReminderController", "Replaced: %1"));
}

void ReminderController::cancelSelectedReminder(Control*) {
    const std::shared_ptr<Reminder> reminder = selectedReminder();
    if (reminder == nullptr) {
        refuse(platform::translate("ReminderController", "Nothing to cancel!"));
        return;
    }
    cancelReminderIdenticalTo(reminder);
}

void ReminderController::cancelReminderIdenticalTo(const std::shared_ptr<Reminder>& aReminder) {
    aReminder->cancelReminder();
    pendingRemindersMayHaveChanged();
    remindersTable->reloadData();
    updateControls();
}

void ReminderController::deleteSelectedReminder(Control*) {
    // A copy: the reference in the list goes away during the delete.
    const std::shared_ptr<Reminder> reminder = selectedReminder();
    if (reminder == nullptr) {
        refuse(platform::translate("ReminderController", "Nothing to delete!"));
        return;
    }
    deleteReminderIdenticalTo(reminder);
}

std::shared_ptr<Reminder> ReminderController::reminderAtRow(int rowIndex) const {
    if (rowIndex < 0 || static_cast<std::size_t>(rowIndex) >= reminders_.size()) {
        return nullptr;
    }
    return reminders_[static_cast<std::size_t>(rowIndex)];
}

std::shared_ptr<Reminder> ReminderController::selectedReminder() const {
    return reminderAtRow(remindersTable->selectedRow());
}

void ReminderController::deleteReminderIdenticalTo(const std::shared_ptr<Reminder>& aReminder) {
    // The caller's reference keeps the reminder alive to the end, even when it was the list's.
    const std::shared_ptr<Reminder> keep = aReminder;
    const int selected = remindersTable->selectedRow();
    keep->cancelReminder();
    pendingRemindersMayHaveChanged();

    const auto found = std::find(reminders_.begin(), reminders_.end(), keep);
    if (found != reminders_.end()) {
        reminders_.erase(found);
        // The selection follows the row that was selected: one up, or the first row.
        if (selected < 0 || reminders_.empty()) {
            remindersTable->selectRow(-1, false);
        } else {
            remindersTable->selectRow(std::max(selected - 1, 0), false);
        }
    }
    remindersTable->reloadData();
    updateControls();
}

// ---- Falling due ----------------------------------------------------------------------------

void ReminderController::reminderDue(platform::Timer& sender) {
    // Held for the whole call: answering "Delete" removes it from the list meanwhile.
    const std::shared_ptr<Reminder> reminder = Reminder::fromTimer(sender);
    if (!reminder) {
        return;
    }
    // A reminder that fires once is no longer pending.
    if (!reminder->getRepeats()) {
        pendingRemindersMayHaveChanged();
    }
    // The message goes out as typed: the panel shows it as plain text, never as a format.
    const std::string message = reminder->stringValue();
    const std::string title = platform::translate("ReminderController", "Chimora Reminder");
    const bool heard = reminder->shouldEmitSound() && platform::beep();
    if (!reminder->shouldShowAlertPanel()) {
        // A beep that cannot sound would leave no sign of it but a grey row: the desktop's
        // notification takes its place, as it would for a panel while the user is away.
        if (reminder->shouldEmitSound() && !heard) {
            platform::notifyWhileAway(title, message);
        }
        return;
    }
    int answer = platform::kAlertDefaultReturn;
    {
        // A user away from the window learns of the panel from the desktop; once answered,
        // the notification goes.
        const platform::NotificationWhileAway notification(title, message);
        answer =
            platform::runAlertPanel(title, message, platform::translate("ReminderController", "OK"),
                                    platform::translate("ReminderController", "Expire"),
                                    platform::translate("ReminderController", "Delete"));
    }
    if (answer == platform::kAlertAlternateReturn) {
        cancelReminderIdenticalTo(reminder);
    } else if (answer == platform::kAlertOtherReturn) {
        deleteReminderIdenticalTo(reminder);
    }
}

void ReminderController::wallClockChanged() {
    for (const std::shared_ptr<Reminder>& reminder : reminders_) {
        reminder->followWallClock();
    }
    // The clock shows the new time (or the new zone's) now, not at the next tick.
    reloadData();
}
