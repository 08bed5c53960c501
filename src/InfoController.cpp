#include "InfoController.h"

#include "platform/Bundle.h"

void InfoController::describeBindings(platform::NibBindings& bindings) {
    // Optional: the main interface file, which creates this controller, holds no info panel.
    bindings.outlet("infoPanel", infoPanel, platform::NibBindings::Need::optional);
    bindings.action("showInfoPanel:", [this](platform::Control* sender) { showInfoPanel(sender); });
}

InfoController* InfoController::showInfoPanel(platform::Control*) {
    if (infoPanel == nullptr && !platform::Bundle::loadNibNamed("InfoPanel.nib", *this)) {
        return nullptr;
    }
    // A file that loads without connecting the panel shows nothing; the next request loads it
    // again.
    if (infoPanel != nullptr) {
        infoPanel->makeKeyAndOrderFront();
    }
    return this;
}
