#pragma once

#include <string>

// Holding off the end of the session: while the program holds something the user would lose
// (reminders still pending), it asks the desktop not to log out, restart or shut down without
// asking, and gives the reason the desktop shows to the user who ends the session.
//
// The inhibition is a wish, not a lock: the desktop decides, and the user can still end the
// session. Asking never waits for the desktop's answer; where no desktop service answers,
// nothing happens at all.

namespace platform {

class LogoutInhibitor {
  public:
    virtual ~LogoutInhibitor() = default;
    // Asks the desktop to hold the end of the session, showing `reason`. Already held, the new
    // reason replaces the old one; the same reason again changes nothing.
    virtual void inhibitLogout(const std::string& reason) = 0;
    // Lets the session end freely again. Nothing held: nothing happens.
    virtual void releaseLogout() = 0;
};

// Through the current environment's inhibitor; with none installed nothing happens.
void inhibitLogout(const std::string& reason);
void releaseLogout();

}  // namespace platform
