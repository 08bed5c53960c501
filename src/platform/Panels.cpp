#include "platform/Panels.h"

#include "platform/Environment.h"
#include "platform/RunLoop.h"

namespace platform {

int runAlertPanel(const std::string& title, const std::string& message,
                  const std::optional<std::string>& defaultButton,
                  const std::optional<std::string>& alternateButton,
                  const std::optional<std::string>& otherButton, int dismissAnswer) {
    Environment& environment = Environment::current();
    const AlertPanel panel{title,           message,     defaultButton,
                           alternateButton, otherButton, dismissAnswer};
    // No timer fires while the panel is open; what falls due meanwhile fires after it closes.
    RunLoop::ModalScope modal(environment.runLoop());
    return environment.panels().runAlertPanel(panel);
}

bool beep() {
    return Environment::current().beeper().beep();
}

}  // namespace platform
