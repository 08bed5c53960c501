#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QSlider>

#include "LaunchedApp.h"
#include "ModelCheckModel.h"
#include "ModelCheckSteps.h"
#include "platform/ClockChange.h"
#include "platform/Image.h"
#include "support/ScratchZoneFile.h"

// The driver of the randomized model check (ModelCheck_test.cpp): one session of user actions
// on a freshly launched main window, each applied to the real controller and to the reference
// model, and the comparison of the two after every step and at every instant a reminder is due.

namespace app_test::model_check {

// A user adds no more rows than this; an Add beyond it is skipped, to keep sessions fast.
inline constexpr std::size_t kMaxRows = 30;
// How far before a due instant the driver stops to see that nothing fell due early.
inline constexpr double kProbe = 0.25;

struct Failure {
    std::size_t step;  // the failure showed after this many steps (0: at launch)
    std::string what;
};

// What a session went through, to see that it reached the cases that matter.
struct Statistics {
    int added = 0;
    int duePanels = 0;
    int answers[3] = {0, 0, 0};  // Delete, Expire, OK
    int warnings = 0;
    int silentFirings = 0;
    int slowAnswers = 0;
    std::size_t mostRows = 0;
    double rowsSum = 0;
    int checks = 0;
    double simulated = 0;
    int wallClockSteps = 0;
    int zoneChanges = 0;
    int timesOfDayPlacedAgain = 0;  // pending times of day when the clock or zone changed
};

// Called after each step and before the check; lets a self-test corrupt the state.
using Tamper = std::function<void(LaunchedApp&)>;

class Session {
  public:
    // The app launches in UTC; the session then runs in `zone`.
    Session(double wallStart, Tamper tamper, const char* zone = "UTC")
        : app_(wallStart), zone_(zone), tamper_(std::move(tamper)), model_(zone) {}

    const Statistics& statistics() const { return statistics_; }

    std::optional<Failure> run(const std::vector<Step>& steps) {
        if (!app_.loaded()) {
            return Failure{0, "the main window did not load"};
        }
        start();
        if (auto failure = check()) {
            return Failure{0, *failure};
        }
        for (std::size_t i = 0; i < steps.size(); ++i) {
            if (auto failure = perform(steps[i])) {
                return Failure{i + 1, *failure};
            }
        }
        return std::nullopt;
    }

  private:
    MainWindowOutlets& ui() { return app_.ui; }
    double now() const { return app_.env.clock.elapsed(); }
    std::string at() const { return "at +" + secondsText(now() - start_) + ": "; }

    platform::Matrix* matrix(int index) {
        platform::Matrix* const matrices[] = {ui().absoluteRelativeMatrix, ui().repeatOnOffMatrix,
                                              ui().soundOnOffMatrix, ui().panelOnOffMatrix};
        return matrices[index];
    }
    platform::TextField* field(int index) {
        platform::TextField* const fields[] = {ui().hoursField, ui().minutesField,
                                               ui().secondsField};
        return fields[index];
    }
    platform::Slider* slider(int index) {
        platform::Slider* const sliders[] = {ui().hoursSlider, ui().minutesSlider,
                                             ui().secondsSlider};
        return sliders[index];
    }

    void start() {
        start_ = now();
        model_.wallOffset = app_.env.clock.now() - app_.env.clock.elapsed();
        // What the interface file itself holds: the texts and slider ranges; the launch state
        // of the matrices is the controller's and is checked, not read.
        EditorModel& editor = model_.editor;
        editor.message = ui().reminderMessageField->stringValue();
        for (int i = 0; i < 3; ++i) {
            editor.fieldText[i] = field(i)->stringValue();
            const auto* qslider = static_cast<const QSlider*>(slider(i)->object());
            editor.sliderMinimum[i] = qslider->minimum();
            editor.sliderMaximum[i] = qslider->maximum();
            editor.slider[i] = qslider->value();
        }
        editor.tag = {0, 0, 1, 1};
        editor.absoluteEnabled = true;
        editor.repeatsEnabled = false;
        editor.listActionsEnabled = ui().cancelButton->isEnabled();
        app_.env.panels.whileOpen([this](const platform::AlertPanel& panel) { onPanel(panel); });
        // Told after the controller (observers are told in the order they began), before the
        // reminders it placed again can fire: then the model places them again too, its own way.
        clockChanges_ = platform::observeClockChanges([this] {
            ++clockChangesDelivered_;
            // The run loop fired what was due when the change was reported before delivering it
            // (a time of day set for the second shown, say; the clock may have moved on since,
            // while a panel of that pass was open): the silent ones are fired in the model too.
            if (auto failure = settle(changeReportedAt_)) {
                fail(*failure);
            }
            model_.followWallClock();
        });
    }

    std::optional<std::string> perform(const Step& step) {
        const double t = now();
        switch (step.action) {
            case Action::TypeMessage:
                ui().reminderMessageField->setStringValue(step.text);
                model_.editor.message = step.text;
                break;
            case Action::PickCell:
                app_.pick(matrix(step.which), step.value);
                model_.pickCell(step.which, step.value);
                break;
            case Action::EditField:
                app_.endEditing(field(step.which), step.text);
                model_.editField(step.which, step.text, lineEdit(field(step.which))->maxLength());
                break;
            case Action::MoveSlider:
                app_.moveSlider(slider(step.which), step.value);
                model_.moveSlider(step.which, step.value);
                break;
            case Action::Add:
                if (model_.reminders.size() >= kMaxRows) {
                    return std::nullopt;
                }
                command(step, ui().addButton, ui().addMenuItem);
                statistics_.added += model_.add(-1, t) ? 1 : 0;
                break;
            case Action::Replace:
                command(step, ui().replaceButton, ui().replaceMenuItem);
                if (model_.editor.listActionsEnabled) {
                    model_.replaceSelected(t);
                }
                break;
            case Action::Cancel:
                command(step, ui().cancelButton, ui().cancelMenuItem);
                if (model_.editor.listActionsEnabled) {
                    model_.cancelSelected(t);
                }
                break;
            case Action::Delete:
                command(step, ui().deleteButton, ui().deleteMenuItem);
                if (model_.editor.listActionsEnabled) {
                    model_.deleteSelected(t);
                }
                break;
            case Action::ClickRow: {
                const int rows = static_cast<int>(model_.reminders.size());
                const int row = rows > 0 ? step.which % rows : -1;
                app_.clickRow(row);
                model_.clickRow(row, t);
                break;
            }
            case Action::ClickNowhere:
                app_.clickRow(-1);
                model_.clickRow(-1, t);
                break;
            case Action::Advance:
            case Action::AdvanceToNext:
            case Action::Jump:
                return moveClock(step);
            case Action::StepWallClock:
            case Action::ChangeZone:
                return changeClock(step);
        }
        if (auto failure = identifyNewReminders()) {
            return failure;
        }
        return check();
    }

    // Presses the button or chooses the menu item; a disabled one does nothing.
    void command(const Step& step, platform::Button* button, platform::MenuItem* item) {
        if (step.value) {
            app_.choose(item);
        } else {
            app_.press(button);
        }
    }

    // A reminder the model has just created is the real one in its row, a new object.
    std::optional<std::string> identifyNewReminders() {
        const auto& real = app_.reminders();
        for (std::size_t i = 0; i < model_.reminders.size(); ++i) {
            ModelReminder& r = model_.reminders[i];
            if (r.identified) {
                continue;
            }
            if (i >= real.size()) {
                return at() + "the model added #" + std::to_string(r.serial) + " at row " +
                       std::to_string(i) + " but the list has " + std::to_string(real.size()) +
                       " rows";
            }
            for (const ModelReminder& other : model_.reminders) {
                if (other.identified && other.identity.lock() == real[i]) {
                    return at() + "row " + std::to_string(i) +
                           " should be a new reminder but is one already listed";
                }
            }
            for (const auto& gone : model_.removed) {
                if (gone.lock() == real[i]) {
                    return at() + "row " + std::to_string(i) + " is a reminder deleted earlier";
                }
            }
            r.identity = real[i];
            r.identified = true;
        }
        return std::nullopt;
    }

    // ---- The clock ----

    std::optional<std::string> moveClock(const Step& step) {
        answers_ = Random(step.answers);
        if (step.action == Action::Jump) {
            app_.env.jump(step.seconds);
            // The next passes of the event loop: what fell due while a panel of the jump's
            // pass was open.
            app_.env.advance(0);
            return settleAndCheck();
        }
        double end = now() + step.seconds;
        if (step.action == Action::AdvanceToNext) {
            end = std::max(model_.nextDue().value_or(now() + 1), now());
        }
        // Stops just before and at each instant a reminder is due, so that a reminder that
        // falls due a moment early or late shows.
        for (int guard = 0; guard < 100000; ++guard) {
            const std::optional<double> next = model_.nextDue();
            if (!next || *next > end) {
                if (end > now()) {
                    moveTo(end);
                    return settleAndCheck();
                }
                return std::nullopt;
            }
            const double due = std::max(*next, now());
            if (due - kProbe > now()) {
                moveTo(due - kProbe);
                if (auto failure = settleAndCheck()) {
                    return failure;
                }
            }
            moveTo(due);
            if (auto failure = settleAndCheck()) {
                return failure;
            }
        }
        return at() + "reminders keep falling due at one instant";
    }

    // The wall clock is set, or the zone file replaced, and the platform's event sent: the next
    // pass of the event loop delivers it, and the clock shows the new time at once.
    std::optional<std::string> changeClock(const Step& step) {
        answers_ = Random(step.answers);
        const int deliveredBefore = clockChangesDelivered_;
        if (step.action == Action::StepWallClock) {
            app_.env.clock.setNow(app_.env.clock.now() + step.seconds);
            model_.stepWallClock(step.seconds);
            ++statistics_.wallClockSteps;
        } else {
            zone_.replace(kZones[step.which]);
            model_.setZone(kZones[step.which]);
            ++statistics_.zoneChanges;
        }
        statistics_.timesOfDayPlacedAgain += static_cast<int>(
            std::count_if(model_.reminders.begin(), model_.reminders.end(),
                          [](const ModelReminder& r) { return r.pending && !r.relative; }));
        changeReportedAt_ = now();
        app_.env.environment.clockChanged();
        app_.env.advance(0);
        if (clockChangesDelivered_ == deliveredBefore) {
            return at() + "the change of the clock was never delivered";
        }
        if (auto failure = settle()) {
            return failure;
        }
        const std::string expected = model_.clockText(app_.env.clock.now());
        if (ui().timeField->stringValue() != expected) {
            return at() + "the clock shows " + ui().timeField->stringValue() +
                   " after the change, the model expects " + expected;
        }
        return check();
    }

    // Moves the clock on to `instant`, before which no reminder is due. A long way is mostly
    // jumped, so that an hour does not cost 3,600 refreshes of the window; the last seconds
    // run as the event loop would, refresh ticks and all.
    void moveTo(double instant) {
        constexpr double kRunFor = 2;
        if (instant - now() > 2 * kRunFor) {
            app_.env.jump(instant - now() - kRunFor);
        }
        app_.env.advance(instant - now());
    }

    // Fires, in the model, what fell due without a panel (by `dueBy`, by default now), and finds
    // what should have shown one.
    std::optional<std::string> settle(std::optional<double> dueBy = std::nullopt) {
        const double t = now();
        for (;;) {
            const int index = earliestDue(dueBy.value_or(t), nullptr);
            if (index < 0) {
                return std::nullopt;
            }
            const ModelReminder& r = model_.reminders[static_cast<std::size_t>(index)];
            if (r.panel) {
                return at() + "#" + std::to_string(r.serial) + " (row " + std::to_string(index) +
                       ", \"" + r.message + "\") was due at +" + secondsText(r.due - start_) +
                       ", but its due panel never came";
            }
            model_.fire(index, t);
            ++statistics_.silentFirings;
        }
    }

    std::optional<std::string> settleAndCheck() {
        if (auto failure = settle()) {
            return failure;
        }
        return check();
    }

    // The pending reminder due by `t` that the run loop fires first (due order, then the order
    // of scheduling); with `message`, only among those with that message and a panel.
    int earliestDue(double t, const std::string* message) const {
        int best = -1;
        for (std::size_t i = 0; i < model_.reminders.size(); ++i) {
            const ModelReminder& r = model_.reminders[i];
            if (!r.pending || r.due > t || (message && (!r.panel || r.message != *message))) {
                continue;
            }
            const ModelReminder* b =
                best < 0 ? nullptr : &model_.reminders[static_cast<std::size_t>(best)];
            if (!b || r.due < b->due || (r.due == b->due && r.sequence < b->sequence)) {
                best = static_cast<int>(i);
            }
        }
        return best;
    }

    // ---- Panels ----

    void onPanel(const platform::AlertPanel& panel) {
        ++panelsSeen_;
        if (panel.title == "Chimora Warning") {
            observedWarnings_.push_back(panel.message);
            ++statistics_.warnings;
            if (panel.defaultButton != "OK" || panel.alternateButton || panel.otherButton) {
                fail(at() + "the warning \"" + panel.message + "\" has buttons other than OK");
            }
            // The answer to a warning is not used: give any.
            app_.env.panels.answerNext(static_cast<int>(panelsSeen_ % 3) - 1);
            return;
        }
        if (panel.title != "Chimora Reminder" || panel.defaultButton != "OK" ||
            panel.alternateButton != "Expire" || panel.otherButton != "Delete") {
            fail(at() + "a panel titled \"" + panel.title + "\" that is no due panel");
            app_.env.panels.answerNext(platform::kAlertDefaultReturn);
            return;
        }
        const double t = now();
        const int index = earliestDue(t, &panel.message);
        if (index < 0) {
            fail(at() + "a due panel \"" + panel.message +
                 "\" that no reminder due now has (too early, or cancelled or deleted)");
            app_.env.panels.answerNext(platform::kAlertDefaultReturn);
            return;
        }
        const ModelReminder chosen = model_.reminders[static_cast<std::size_t>(index)];
        // What the run loop fired before this one: the silent ones, as they come.
        for (;;) {
            const int first = earliestDue(t, nullptr);
            const ModelReminder& r = model_.reminders[static_cast<std::size_t>(first)];
            if (first == index || (r.due == chosen.due && r.sequence > chosen.sequence)) {
                break;
            }
            if (r.panel && r.due < chosen.due) {
                fail(at() + "the due panel of #" + std::to_string(chosen.serial) +
                     " came before that of #" + std::to_string(r.serial) + ", due earlier");
                break;
            }
            if (r.panel) {
                break;
            }
            model_.fire(first, t);
        }
        model_.fire(index, t);
        ++statistics_.duePanels;
        const int roll = answers_.below(100);
        const int answer = roll < 45   ? platform::kAlertDefaultReturn
                           : roll < 75 ? platform::kAlertAlternateReturn
                                       : platform::kAlertOtherReturn;
        app_.env.panels.answerNext(answer);
        ++statistics_.answers[answer + 1];
        // Now and then the user takes a while to answer. Nothing fires while the panel is
        // open; what falls due meanwhile fires once it has closed, a repeating reminder once
        // for all the periods it missed.
        if (answers_.chance(20)) {
            app_.env.clock.advance(answers_.between(1, 40));
            ++statistics_.slowAnswers;
        }
        if (answer == platform::kAlertAlternateReturn) {
            model_.cancelAt(index, now());
        } else if (answer == platform::kAlertOtherReturn) {
            model_.deleteAt(index, now());
        }
    }

    void fail(std::string what) {
        if (!panelFailure_) {
            panelFailure_ = std::move(what);
        }
    }

    // ---- The comparison ----

    std::optional<std::string> check() {
        if (tamper_) {
            tamper_(app_);
        }
        statistics_.mostRows = std::max(statistics_.mostRows, model_.reminders.size());
        statistics_.rowsSum += static_cast<double>(model_.reminders.size());
        ++statistics_.checks;
        statistics_.simulated = now() - start_;
        if (panelFailure_) {
            return panelFailure_;
        }
        if (auto failure = checkTable()) {
            return failure;
        }
        if (auto failure = checkEditor()) {
            return failure;
        }
        if (app_.env.beeper.count != model_.beeps) {
            return at() + std::to_string(app_.env.beeper.count) + " beeps, the model expects " +
                   std::to_string(model_.beeps);
        }
        if (observedWarnings_ != model_.warnings) {
            std::string what = at() + "warnings shown:";
            for (const auto& w : observedWarnings_) {
                what += " \"" + w + "\"";
            }
            what += "; expected:";
            for (const auto& w : model_.warnings) {
                what += " \"" + w + "\"";
            }
            return what;
        }
        observedWarnings_.clear();
        model_.warnings.clear();
        if (app_.env.panels.shown().size() != panelsSeen_) {
            return at() + "a panel was shown without going through the panel presenter's hook";
        }
        app_.env.panels.clear();
        panelsSeen_ = 0;
        return checkRemoved();
    }

    std::optional<std::string> checkTable() {
        platform::TableView& table = *ui().remindersTable;
        const auto& real = app_.reminders();
        const std::size_t rows = model_.reminders.size();
        const int shown = app_.controller->numberOfRowsInTableView(table);
        if (shown != static_cast<int>(rows) || real.size() != rows) {
            return at() + "the table has " + std::to_string(shown) + " rows (list " +
                   std::to_string(real.size()) + "), the model " + std::to_string(rows);
        }
        const char* const identifiers[] = {"reminder",          "expired",      "time",
                                           "absolute_relative", "once_repeats", "sound",
                                           "alert_panel"};
        const platform::TableColumn* columns[7] = {};
        for (int c = 0; c < 7; ++c) {
            columns[c] = table.tableColumnWithIdentifier(identifiers[c]);
            if (!columns[c]) {
                return std::string("the table has no column \"") + identifiers[c] + "\"";
            }
        }
        const double t = now();
        for (std::size_t i = 0; i < rows; ++i) {
            const ModelReminder& r = model_.reminders[i];
            const std::string row =
                "row " + std::to_string(i) + " (#" + std::to_string(r.serial) + "): ";
            if (real[i] != r.identity.lock()) {
                return at() + row + "the list holds another reminder there";
            }
            const auto cell = [&](int c) {
                return app_.controller->objectValueForTableColumn(table, *columns[c],
                                                                  static_cast<int>(i));
            };
            const auto image = [&](const char* name) {
                return platform::CellValue(platform::Image::imageNamed(name));
            };
            const std::pair<platform::CellValue, const char*> expected[] = {
                {platform::CellValue(r.message), "message"},
                {image(r.pending ? "Valid" : "Expired"), r.pending ? "Valid" : "Expired"},
                {platform::CellValue(model_.timeText(r, t)), "time"},
                {image(r.relative ? "RelativeTime" : "AbsoluteTime"), "kind"},
                {image(r.repeats ? "RepeatOn" : "RepeatOff"), "repeat"},
                {image(r.sound ? "SoundOn" : "SoundOff"), "sound"},
                {image(r.panel ? "PanelOn" : "PanelOff"), "panel"},
            };
            for (int c = 0; c < 7; ++c) {
                const platform::CellValue value = cell(c);
                if (value != expected[c].first) {
                    std::string what = at() + row + "column \"" + identifiers[c] + "\" ";
                    if (const auto* text = std::get_if<std::string>(&value)) {
                        what += "shows \"" + *text + "\"";
                    } else {
                        what += "shows another image";
                    }
                    what += ", the model expects ";
                    if (const auto* text = std::get_if<std::string>(&expected[c].first)) {
                        what += "\"" + *text + "\"";
                    } else {
                        what += expected[c].second;
                    }
                    return what;
                }
            }
        }
        const int selected = table.selectedRow();
        if (selected < -1 || selected >= static_cast<int>(rows)) {
            return at() + "row " + std::to_string(selected) + " is selected, outside the list";
        }
        if (selected != model_.selected) {
            return at() + "row " + std::to_string(selected) + " is selected, the model expects " +
                   std::to_string(model_.selected);
        }
        return std::nullopt;
    }

    std::optional<std::string> checkEditor() {
        const EditorModel& e = model_.editor;
        const auto mismatch = [&](const std::string& what, const std::string& shown,
                                  const std::string& expected) {
            return at() + what + " shows \"" + shown + "\", the model expects \"" + expected + "\"";
        };
        if (ui().reminderMessageField->stringValue() != e.message) {
            return mismatch("the message field", ui().reminderMessageField->stringValue(),
                            e.message);
        }
        static const char* const names[] = {"hours", "minutes", "seconds"};
        for (int i = 0; i < 3; ++i) {
            if (field(i)->stringValue() != e.fieldText[i]) {
                return mismatch(std::string("the ") + names[i] + " field", field(i)->stringValue(),
                                e.fieldText[i]);
            }
            if (slider(i)->intValue() != e.slider[i]) {
                return mismatch(std::string("the ") + names[i] + " slider",
                                std::to_string(slider(i)->intValue()), std::to_string(e.slider[i]));
            }
        }
        static const char* const matrices[] = {"absolute/relative", "once/repeats", "sound",
                                               "panel"};
        for (int m = 0; m < 4; ++m) {
            if (selectedTag(matrix(m)) != e.tag[m]) {
                return mismatch(std::string("the ") + matrices[m] + " matrix",
                                std::to_string(selectedTag(matrix(m))), std::to_string(e.tag[m]));
            }
        }
        if (e.tag[kAbsoluteRelative] == 0 && e.tag[kRepeatOnOff] == 1) {
            return at() + "absolute and repeats are selected together";
        }
        if (cellEnabled(matrix(kAbsoluteRelative), 0) != e.absoluteEnabled ||
            cellEnabled(matrix(kRepeatOnOff), 1) != e.repeatsEnabled) {
            return at() + "the absolute cell is " +
                   (cellEnabled(matrix(kAbsoluteRelative), 0) ? "enabled" : "disabled") +
                   " and the repeats cell " +
                   (cellEnabled(matrix(kRepeatOnOff), 1) ? "enabled" : "disabled") +
                   "; the model expects " + (e.absoluteEnabled ? "enabled" : "disabled") + " and " +
                   (e.repeatsEnabled ? "enabled" : "disabled");
        }
        for (platform::Control* control : ui().listActions()) {
            if (control->isEnabled() != e.listActionsEnabled) {
                return at() + "a Replace, Cancel or Delete control is " +
                       (control->isEnabled() ? "enabled" : "disabled") + ", the model expects " +
                       (e.listActionsEnabled ? "enabled" : "disabled");
            }
        }
        if (!ui().addButton->isEnabled() || !ui().addMenuItem->isEnabled()) {
            return at() + "the Add command is disabled";
        }
        return std::nullopt;
    }

    // A reminder that was deleted never falls due again: it is stopped for good.
    std::optional<std::string> checkRemoved() {
        auto& removed = model_.removed;
        std::erase_if(removed, [](const std::weak_ptr<Reminder>& r) { return r.expired(); });
        for (const auto& gone : removed) {
            if (const auto reminder = gone.lock(); reminder && reminder->getValid()) {
                return at() + "a deleted reminder (\"" + reminder->stringValue() +
                       "\") is still pending";
            }
        }
        return std::nullopt;
    }

    LaunchedApp app_;
    // After app_: it overrides the app's UTC and is restored first. The process's zone is a zone
    // file of the session's own, named in TZ, which a zone change replaces.
    testing_support::ScratchZoneFile zone_;
    Tamper tamper_;
    Statistics statistics_;
    Model model_;
    double start_ = 0;
    Random answers_{0};
    std::vector<std::string> observedWarnings_;
    std::size_t panelsSeen_ = 0;
    std::optional<std::string> panelFailure_;
    platform::ClockChangeObservation clockChanges_;
    int clockChangesDelivered_ = 0;
    double changeReportedAt_ = 0;
};

}  // namespace app_test::model_check
