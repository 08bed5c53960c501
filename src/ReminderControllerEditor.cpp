// The editor's rules: each time field in step with its slider and within its range, a time of
// day never set to repeat, and the selected reminder loaded into the editor.
#include "ReminderController.h"

#include <array>
#include <optional>

#include "Reminder.h"
#include "platform/DateFormat.h"
#include "platform/Panels.h"
#include "platform/Translation.h"

using platform::Control;

namespace {

// The tag of a matrix's selected cell; 0 when none is selected.
int selectedTag(const platform::Matrix* matrix) {
    const platform::Cell* cell = matrix ? matrix->selectedCell() : nullptr;
    return cell ? cell->tag() : 0;
}

void selectTag(platform::Matrix* matrix, int tag) {
    if (platform::Cell* cell = matrix->cellWithTag(tag)) {
        matrix->selectCell(cell);
    }
}

void setTagEnabled(platform::Matrix* matrix, int tag, bool enabled) {
    if (platform::Cell* cell = matrix->cellWithTag(tag)) {
        cell->setEnabled(enabled);
    }
}

// The matrix an action came from; a sender that is no matrix stands for `fallback`.
const platform::Matrix* senderMatrix(Control* sender, const platform::Matrix* fallback) {
    const auto* matrix = dynamic_cast<const platform::Matrix*>(sender);
    return matrix ? matrix : fallback;
}

constexpr int kAbsolute = 0;
constexpr int kRelative = 1;
constexpr int kOnce = 0;
constexpr int kRepeats = 1;

}  // namespace

void ReminderController::setAbsoluteOrRelative(Control* sender) {
    if (selectedTag(senderMatrix(sender, absoluteRelativeMatrix)) == kAbsolute) {
        // A time of day comes once a day at most: it cannot repeat.
        if (selectedTag(repeatOnOffMatrix) == kRepeats) {
            platform::beep();
            selectTag(repeatOnOffMatrix, kOnce);
        }
        setTagEnabled(repeatOnOffMatrix, kRepeats, false);
    } else {
        setTagEnabled(repeatOnOffMatrix, kRepeats, true);
    }
    describeEditorChoices();
}

void ReminderController::setOnceOrRepeats(Control* sender) {
    if (selectedTag(senderMatrix(sender, repeatOnOffMatrix)) == kOnce) {
        setTagEnabled(absoluteRelativeMatrix, kAbsolute, true);
    } else {
        if (selectedTag(absoluteRelativeMatrix) == kAbsolute) {
            platform::beep();
            selectTag(absoluteRelativeMatrix, kRelative);
        }
        setTagEnabled(absoluteRelativeMatrix, kAbsolute, false);
    }
    describeEditorChoices();
}

// The matrices never take the keyboard focus, so a screen reader hears them all at once from
// the command that uses them: "Adds: Delay from now, Once, Beep, Show panel".
void ReminderController::describeEditorChoices() {
    std::string choices;
    for (const platform::Matrix* matrix :
         {absoluteRelativeMatrix, repeatOnOffMatrix, soundOnOffMatrix, panelOnOffMatrix}) {
        if (const platform::Cell* cell = matrix ? matrix->selectedCell() : nullptr) {
            choices += (choices.empty() ? "" : ", ") + cell->title();
        }
    }
    std::string description = platform::translate("ReminderController", "Adds: %1");
    replacePlaceholder(description, "%1", choices);
    addButton->setAccessibilityDescription(description);
}

std::array<ReminderController::TimePair, 3> ReminderController::timePairs() const {
    return {{
        {hoursSlider, hoursField, 23},
        {minutesSlider, minutesField, 59},
        {secondsSlider, secondsField, 60},  // a leap second is a second too
    }};
}

std::optional<int> ReminderController::TimePair::acceptedValue() const {
    const std::optional<int> value = field->intValue();
    if (value && *value >= 0 && *value <= maximum) {
        return value;
    }
    return std::nullopt;
}

void ReminderController::takeIntValueFrom(Control* sender) {
    if (sender == nullptr) {
        return;
    }
    const std::array<TimePair, 3> pairs = timePairs();
    // Sliders first, then fields: the first control that is the sender decides.
    for (const TimePair& pair : pairs) {
        if (sender == pair.slider) {
            pair.field->setStringValue(platform::formatTwoDigits(pair.slider->intValue()));
            return;
        }
    }
    for (const TimePair& pair : pairs) {
        if (sender == pair.field) {
            takeFieldValue(pair);
            // The next typing replaces the value.
            pair.field->selectText();
            return;
        }
    }
}

void ReminderController::takeFieldValue(const TimePair& pair) {
    // A number the field does not take, or text that is no number at all, is refused.
    if (const std::optional<int> value = pair.acceptedValue()) {
        pair.slider->setIntValue(*value);
        pair.field->setStringValue(platform::formatTwoDigits(*value));
        return;
    }
    // Refused: the field shows the last accepted value, its slider's, again.
    pair.field->setStringValue(platform::formatTwoDigits(pair.slider->intValue()));
}

void ReminderController::textDidEndEditing(const platform::Notification& notification) {
    // Selecting the field's text may take the focus, and so end the edit of the field that
    // had it, from inside this call. That end was never the user's: ignore it, rather than
    // have two fields hand the focus back and forth.
    if (endingEdit_) {
        return;
    }
    endingEdit_ = true;
    const auto found = notification.userInfo.find("NSFieldEditor");
    takeIntValueFrom(found != notification.userInfo.end() ? found->second : nullptr);
    endingEdit_ = false;
    // Every end of editing in a time field sounds, accepted or refused.
    platform::beep();
}

void ReminderController::setListActionsEnabled(bool enabled) {
    for (platform::Control* control : listActions()) {
        control->setEnabled(enabled);
    }
}

void ReminderController::showTime(int hr, int min, int sec) {
    hoursField->setStringValue(platform::formatTwoDigits(hr));
    minutesField->setStringValue(platform::formatTwoDigits(min));
    secondsField->setStringValue(platform::formatTwoDigits(sec));
    hoursSlider->setIntValue(hr);
    minutesSlider->setIntValue(min);
    secondsSlider->setIntValue(sec);
}

void ReminderController::updateControls() {
    if (reminders_.empty()) {
        setListActionsEnabled(false);
        return;
    }
    const std::shared_ptr<Reminder> selected = selectedReminder();
    if (selected == nullptr) {
        // Nothing selected: the editor and the commands stay as they are.
        return;
    }
    const Reminder& reminder = *selected;

    setListActionsEnabled(true);
    reminderMessageField->setStringValue(reminder.stringValue());

    if (reminder.getRepeats()) {
        selectTag(repeatOnOffMatrix, kRepeats);
    } else {
        selectTag(repeatOnOffMatrix, kOnce);
        setTagEnabled(absoluteRelativeMatrix, kAbsolute, true);
    }
    if (reminder.getRelative()) {
        selectTag(absoluteRelativeMatrix, kRelative);
        setTagEnabled(repeatOnOffMatrix, kRepeats, true);
    } else {
        setTagEnabled(absoluteRelativeMatrix, kAbsolute, true);
        setTagEnabled(repeatOnOffMatrix, kRepeats, false);
        selectTag(absoluteRelativeMatrix, kAbsolute);
    }
    selectTag(soundOnOffMatrix, reminder.shouldEmitSound() ? 1 : 0);
    selectTag(panelOnOffMatrix, reminder.shouldShowAlertPanel() ? 1 : 0);
    describeEditorChoices();

    if (reminder.getValid()) {
        int hr = 0;
        int min = 0;
        int sec = 0;
        reminder.remainingTime(hr, min, sec);
        showTime(hr, min, sec);
    } else {
        showTime(0, 0, 0);
    }
}
