#pragma once

#include "platform/Controls.h"
#include "platform/Nib.h"

// Shows the info panel: the program's name, version, purpose and licence. The panel lives in
// its own interface file, "InfoPanel.nib", loaded on the first request, not at start-up; every
// later request brings the same panel to the front again. Closing the panel only hides it.
class InfoController final : public platform::NibObject {
  public:
    InfoController() = default;
    InfoController(const InfoController&) = delete;
    InfoController& operator=(const InfoController&) = delete;

    // The main interface file offers "showInfoPanel:"; "InfoPanel.nib" fills infoPanel.
    void describeBindings(platform::NibBindings& bindings) override;

    // Loads the panel if need be and brings it to the front. Null when "InfoPanel.nib" could not
    // be loaded: then nothing is shown, and the next request tries again.
    InfoController* showInfoPanel(platform::Control* sender);

  private:
    // Filled only by loading "InfoPanel.nib"; never cleared.
    platform::Window* infoPanel_ = nullptr;
};
