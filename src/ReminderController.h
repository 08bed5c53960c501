#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "MainWindowOutlets.h"
#include "platform/Application.h"
#include "platform/ClockChange.h"
#include "platform/Controls.h"
#include "platform/Nib.h"

class Reminder;
enum class ReminderColumn;

namespace platform {
class Timer;
}

// The controller of the main window: it owns the list of reminders and drives everything the
// window shows.
//
// Who talks to whom:
//   MainWindow.ui  --creates, fills the outlets below, sends the actions-->  ReminderController
//   Application    --applicationDidFinishLaunching / ShouldTerminate-->       ReminderController
//   remindersTable --numberOfRowsInTableView / objectValueForTableColumn-->   ReminderController
//   remindersTable --click (action)--> updateControls: the selected reminder into the editor
//   hours/minutes/secondsField --textDidEndEditing--> takeIntValueFrom: field and slider in step
//   refresh timer (1 s, repeating, held by the run loop) --> reloadData: clock fields + table
//   each Reminder's timer --> reminderDue: beep and/or the due panel, then expire or delete
//   wall clock set or zone changed (platform::observeClockChanges) --> wallClockChanged:
//     every pending time of day placed again, then the clock fields and the table redrawn
//   ReminderController --> Reminder: setReminder, cancelReminder and the readers
//   ReminderController --> platform: beep, runAlertPanel, Image::imageNamed, formatDate
//   ReminderController --> platform: inhibitLogout / releaseLogout while reminders are pending
//
// The outlets are MainWindowOutlets, held as a private base so that the controller names each
// control directly; it never assigns one: the interface file's loader does, before launch.
class ReminderController final : public platform::NibObject,
                                 public platform::ApplicationDelegate,
                                 public platform::TableDataSource,
                                 public platform::TextDelegate,
                                 private MainWindowOutlets {
  public:
    ReminderController() = default;
    ReminderController(const ReminderController&) = delete;
    ReminderController& operator=(const ReminderController&) = delete;

    void describeBindings(platform::NibBindings& bindings) override;

    // The table's data source and the once-a-second refresh.
    int numberOfRowsInTableView(platform::TableView& tableView) override;
    platform::CellValue objectValueForTableColumn(platform::TableView& tableView,
                                                  const platform::TableColumn& column,
                                                  int rowIndex) override;
    std::string accessibleTextForTableColumn(platform::TableView& tableView,
                                             const platform::TableColumn& column,
                                             int rowIndex) override;
    void reloadData();

    // The editor's rules.
    void updateControls();
    void takeIntValueFrom(platform::Control* sender);
    void textDidEndEditing(const platform::Notification& notification) override;
    void setAbsoluteOrRelative(platform::Control* sender);
    void setOnceOrRepeats(platform::Control* sender);
    // Add's description names the four choices of the editor as they now stand.
    void describeEditorChoices();

    // The list operations and the due callback.
    void addReminder(platform::Control* sender);
    // A negative rowIndex appends. False when the editor's reminder is refused.
    bool addReminder(platform::Control* sender, int rowIndex);
    void replaceReminder(platform::Control* sender);
    void cancelSelectedReminder(platform::Control* sender);
    void cancelReminderIdenticalTo(const std::shared_ptr<Reminder>& aReminder);
    void deleteSelectedReminder(platform::Control* sender);
    void deleteReminderIdenticalTo(const std::shared_ptr<Reminder>& aReminder);
    void reminderDue(platform::Timer& sender);
    // The wall clock was set or the zone changed: each time of day moves to where the clock now
    // shows its date and time, and the clock is redrawn at once.
    void wallClockChanged();

    // Start and end of the application.
    void applicationDidFinishLaunching() override;
    bool applicationShouldTerminate(platform::Application& sender) override;
    bool applicationShouldTerminateAfterLastWindowClosed(platform::Application& sender) override;
    bool applicationShouldTerminateAsksUser(platform::Application& sender) override;
    std::string applicationWillEndAtSignal(platform::Application& sender) override;
    void showWindow(platform::Control* sender);

    // The reminders, in table order: element N is row N.
    const std::vector<std::shared_ptr<Reminder>>& reminders() const { return reminders_; }
    // The window's controls, as the interface file's loader filled them.
    const MainWindowOutlets& outlets() const { return *this; }

  private:
    // Refuses a user command: the beep, then the warning panel with its one "OK" button.
    static void refuse(const std::string& message);
    // Puts `value` in place of `placeholder` ("%1") in a translated text.
    static void replacePlaceholder(std::string& text, std::string_view placeholder,
                                   const std::string& value);
    // The words a screen reader hears for `reminder` in `column`: the time left, the message,
    // "Pending" or "Expired", and for a setting the editor's words for it.
    std::string spokenWords(const Reminder& reminder, ReminderColumn column) const;
    // The reminder of row `rowIndex`, or null for a row the list does not have (negative, or
    // beyond its end).
    std::shared_ptr<Reminder> reminderAtRow(int rowIndex) const;
    // The reminder of the selected row, or null when no row of the list is selected (a row
    // beyond the list counts as none).
    std::shared_ptr<Reminder> selectedReminder() const;
    // Tells a screen reader what Add or Replace put in the list, as the keyboard stays in the
    // editor: `said` ("Added: %1", translated) with the selected row's words in place of %1,
    // its message first.
    void announceSelectedRow(std::string said);
    // Ends an edit in progress in a time field, as Return would, before a command reads it.
    void endTimeFieldEdits();
    // A time field, its slider and the largest value the field takes (the smallest is 0).
    struct TimePair {
        platform::Slider* slider;
        platform::TextField* field;
        int maximum;
        // The field's number, when it spells one in its range.
        std::optional<int> acceptedValue() const;
    };
    // Hours, minutes, seconds.
    std::array<TimePair, 3> timePairs() const;
    // The field's number to its slider, the field showing it in two digits; or, when the field
    // does not take its text, the field showing its slider's value again (refused).
    static void takeFieldValue(const TimePair& pair);
    // Enables or disables the Replace, Cancel and Delete buttons and menu items together.
    void setListActionsEnabled(bool enabled);
    // Shows a reminder's time in the three fields and sliders.
    void showTime(int hr, int min, int sec);

    // A reminder may have stopped or started being pending (its timer valid): the count is
    // taken again on the next pass of the event loop, once however many changes came before.
    void pendingRemindersMayHaveChanged();
    // The reminders whose timers are still valid.
    int pendingReminderCount() const;
    // Holds off logging out while any reminder is pending, giving their number; lets the
    // session end freely when none is.
    void announcePendingReminders();

    // Observes changes of the wall clock and the zone from launch on.
    platform::ClockChangeObservation clockChangeObservation_;

    // Set while an end of editing is being handled (see textDidEndEditing).
    bool endingEdit_ = false;
    // Whether a count of pending reminders is due, and the count the desktop was last told.
    bool pendingCountDue_ = false;
    int announcedPending_ = 0;

    // Empty until launch; then the list lives, and is never replaced, until the process ends.
    std::vector<std::shared_ptr<Reminder>> reminders_;
};
