/*
 * Passes each request to the inhibitor of whichever environment is current at the time of the
 * call, and does nothing when it has none.
 */
#include "platform/LogoutInhibitor.h"

#include "platform/Environment.h"

namespace platform {

void inhibitLogout(const std::string& reason) {
    if (LogoutInhibitor* const inhibitor = Environment::current().logoutInhibitor()) {
        inhibitor->inhibitLogout(reason);
    }
}

void releaseLogout() {
    if (LogoutInhibitor* const inhibitor = Environment::current().logoutInhibitor()) {
        inhibitor->releaseLogout();
    }
}

}  // namespace platform
