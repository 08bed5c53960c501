#pragma once

#include <optional>
#include <string>

// Modal alert panels and the beep.
//
// runAlertPanel shows a title, a message and up to three buttons, blocks until one is pressed
// and answers which: 1 for the default button, 0 for the alternate, -1 for the other. An
// absent label shows no button. Escape and the window's close button give the caller's
// dismiss answer, the one that loses nothing (by default the default button's). The message is
// shown as plain text exactly as given and in full, however long: no markup, no format
// arguments. While the panel is open the run loop is modal, so no timer fires (see RunLoop).

namespace platform {

inline constexpr int kAlertDefaultReturn = 1;
inline constexpr int kAlertAlternateReturn = 0;
inline constexpr int kAlertOtherReturn = -1;

struct AlertPanel {
    std::string title;
    std::string message;
    std::optional<std::string> defaultButton;
    std::optional<std::string> alternateButton;
    std::optional<std::string> otherButton;
    // What Escape or closing the panel answers; one of the buttons shown.
    int dismissAnswer = kAlertDefaultReturn;
};

// Puts a panel in front of the user and waits for the answer. Qt shows a QMessageBox; tests
// answer from a script.
class PanelPresenter {
  public:
    virtual ~PanelPresenter() = default;
    virtual int runAlertPanel(const AlertPanel& panel) = 0;
};

// Sounds the beep without waiting for it to finish. Answers whether it sounds: false when no
// sound could be played (no sound device or server).
class Beeper {
  public:
    virtual ~Beeper() = default;
    virtual bool beep() = 0;
};

// Through the current environment; the run loop is modal while the panel is open.
int runAlertPanel(const std::string& title, const std::string& message,
                  const std::optional<std::string>& defaultButton,
                  const std::optional<std::string>& alternateButton = std::nullopt,
                  const std::optional<std::string>& otherButton = std::nullopt,
                  int dismissAnswer = kAlertDefaultReturn);
bool beep();

}  // namespace platform
