#pragma once

#include "platform/Panels.h"

namespace platform {

// Puts an alert panel in front of the user as a modal QMessageBox and waits for the answer.
//
// The message is plain text, shown exactly as given and in full: one too long for the box's
// label goes into a scrolling view of at most half the screen's height, so the buttons always
// stay on the screen. The default button is the box's default (Return presses it). Escape and
// the window's close button press the button of the panel's dismiss answer. A panel given no
// button at all gets an "OK" default button, since it could not be closed otherwise. When the
// program is not the active one, the panel asks the desktop for the user's attention. Running the
// run loop modally around the panel is the caller's job (see runAlertPanel).
class QtPanelPresenter final : public PanelPresenter {
  public:
    int runAlertPanel(const AlertPanel& panel) override;
};

}  // namespace platform
