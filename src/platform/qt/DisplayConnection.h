#pragma once

#include <string>
#include <vector>

namespace platform {

// Watches the toolkit's messages while it connects to the display (while QApplication is made).
// A display variable can be set and yet name no running server: a stale DISPLAY, "-display
// :987", a WAYLAND_DISPLAY whose compositor has gone. Where no display can be reached the
// toolkit would print its plugin failures and abort with a core dump; instead the program says
// in one line which display did not answer and exits with status 1. Where one platform failed
// and the next one worked (a stale WAYLAND_DISPLAY in an X session), one line says which
// display did not answer and which is used. Every other message goes on as before.
class DisplayConnectionWatch {
  public:
    DisplayConnectionWatch(int argc, char** argv);
    // The toolkit is made: its messages go on as before.
    ~DisplayConnectionWatch();
    DisplayConnectionWatch(const DisplayConnectionWatch&) = delete;
    DisplayConnectionWatch& operator=(const DisplayConnectionWatch&) = delete;

  private:
    // The toolkit's message handler while a watch is installed.
    struct MessageHandler;
    // What did not answer for a platform plugin that failed: "no X server answers at ...".
    struct Failed {
        std::string platform;  // "xcb", "wayland", ...
        std::string reason;    // what the plugin said before it failed, if anything
        bool noServer;         // it found no server to connect to
    };
    std::string describe(const Failed& failed) const;
    // The display a platform plugin was given (-display or DISPLAY, WAYLAND_DISPLAY); empty
    // when none was.
    std::string displayVariable(const std::string& platform) const;
    // The line said when no platform could start: "cannot start: ...", said through warn().
    std::string cannotStartLine(const std::string& toolkitMessage) const;
    // The line said when `used` started after others failed; empty when none did.
    std::string fellBackLine(const std::string& used) const;

    // The platform plugins that failed, in the order they were tried, and the plugins' reasons
    // held back meanwhile (said at the end if no failure followed them).
    std::vector<Failed> failed_;
    std::vector<std::string> heldBack_;

    std::string x11Display_;
};

}  // namespace platform
