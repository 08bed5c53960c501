#pragma once

#include <string>

#include "platform/Panels.h"

struct ca_context;

namespace platform {

// The beep, through libcanberra: the desktop sound theme's "bell" event; if the theme has no
// bell or it cannot be played, the bundled short sound; if that fails too, the X bell, which
// counts as no sound (a desktop plays it through the same sound system, and a bare X server
// rings nothing), and stderr says once why no sound can be played. Every way returns at once:
// libcanberra plays in its own thread.
class CanberraBeeper final : public Beeper {
  public:
    struct Options {
        // The sound theme event to play; empty skips the theme.
        std::string eventId = "bell";
        // The sound played when the theme's is not; empty means the resources'
        // sounds/beep.wav.
        std::string fallbackSound;
    };

    // Where the last beep came from.
    enum class Source { none, themeSound, bundledSound, systemBell };

    CanberraBeeper();
    explicit CanberraBeeper(Options options);
    ~CanberraBeeper() override;
    CanberraBeeper(const CanberraBeeper&) = delete;
    CanberraBeeper& operator=(const CanberraBeeper&) = delete;

    bool beep() override;
    Source lastSource() const { return lastSource_; }

  private:
    // Created on the first beep, so a program that never beeps never opens the sound system
    // (nor loads libcanberra).
    ca_context* context();
    // Each answers libcanberra's result (CA_SUCCESS, or why it did not play).
    int playThemeSound(ca_context* context);
    int playBundledSound(ca_context* context);
    // Says once, on stderr, that no sound can be played and why.
    void sayNoSound(const std::string& why);

    Options options_;
    ca_context* context_ = nullptr;
    Source lastSource_ = Source::none;
    bool saidNoSound_ = false;
};

}  // namespace platform
