#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/Panels.h"
#include "platform/RunLoop.h"

// Test doubles for the services that the real toolkit cannot be told what to do: panels that
// answer from a script, a beep that only counts, and an environment on a manual clock.

namespace testing_support {

// Records every panel and answers with the next scripted answer (default: 1, the default
// button). A hook may run while the panel is "open", to look at the program mid-panel.
class ScriptedPanels final : public platform::PanelPresenter {
  public:
    int runAlertPanel(const platform::AlertPanel& panel) override;

    void answerNext(int answer) { answers_.push_back(answer); }
    void whileOpen(std::function<void(const platform::AlertPanel&)> hook) {
        hook_ = std::move(hook);
    }

    const std::vector<platform::AlertPanel>& shown() const { return shown_; }
    void clear() { shown_.clear(); }

  private:
    std::deque<int> answers_;
    std::vector<platform::AlertPanel> shown_;
    std::function<void(const platform::AlertPanel&)> hook_;
};

class CountingBeeper final : public platform::Beeper {
  public:
    bool beep() override {
        ++count;
        return sounds;
    }
    int count = 0;
    bool sounds = true;  // false: as with no sound device
};

// A current environment on a manual clock with no wake-up: time moves only by advance().
class ManualEnvironment {
  public:
    explicit ManualEnvironment(double wallStart = 1'700'000'000.0);

    // Moves the clock on by `seconds`, stopping at each due time on the way and firing what
    // falls due there, as a real run loop would; ends exactly `seconds` later (or later, if a
    // callback moved the clock on). While modal nothing fires: the clock just moves; after
    // endModal, advance(0) is the next pass of the event loop.
    void advance(double seconds);
    // Moves the clock in one jump (as a suspend does) and then fires what fell due.
    void jump(double seconds);
    // Sets the wall clock on (or back) by `seconds`, as an NTP step or the user would, sends
    // the platform's event and runs the next pass of the event loop, which delivers it (and
    // fires what is due then). Elapsed time does not move.
    void stepWallClock(double seconds);
    // Sends the event alone (the zone changed) and runs the next pass.
    void sendClockChange();

    platform::ManualClock clock;
    ScriptedPanels panels;
    CountingBeeper beeper;
    platform::Environment environment;
    platform::RunLoop& runLoop() { return environment.runLoop(); }
};

}  // namespace testing_support
