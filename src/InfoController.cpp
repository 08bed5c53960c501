#include "InfoController.h"

#include "platform/Bundle.h"

void InfoController::describeBindings(platform::NibBindings& bindings) {
    // Optional: the main interface file, which creates this controller, holds no info panel.
    bindings.outlet("infoPanel", infoPanel_, platform::NibBindings::Need::optional);
    bindings.action("showInfoPanel:", [this](platform::Control* sender) { showInfoPanel(sender); });
}

InfoController* InfoController::showInfoPanel(platform::Control*) {
    // A file that loads without connecting the panel shows nothing, and is let go of at once so
    // that the next request, which loads it again, holds no second copy.
    if (infoPanel_ == nullptr && !platform::Bundle::loadNibNamed("InfoPanel.nib", *this, [this] {
            return infoPanel_ != nullptr;
        })) {
        return nullptr;
    }
    if (infoPanel_ != nullptr) {
        infoPanel_->makeKeyAndOrderFront();
    }
    return this;
}
