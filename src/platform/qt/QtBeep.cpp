/*
 * Plays a short alert sound through libcanberra, trying the sound theme's event first, then a
 * sound file, then Qt's own beep. The sound context is made at the first beep and shared by later
 * ones. Each step runs only if the one before reported failure, and the last one used is recorded.
 */
#include "platform/qt/QtBeep.h"

#include <optional>
#include <utility>

#include <canberra.h>

#include <QApplication>

#include "platform/Bundle.h"

namespace platform {

namespace {

// One id for every beep, so that all of them can be told apart from other sounds of the
// process if they ever need cancelling.
constexpr uint32_t kBeepId = 1;
constexpr const char* kDescription = "Reminder beep";

}  // namespace

CanberraBeeper::CanberraBeeper() : CanberraBeeper(Options{}) {}

CanberraBeeper::CanberraBeeper(Options options) : options_(std::move(options)) {}

CanberraBeeper::~CanberraBeeper() {
    // Null when no beep was asked for or no context could be made.
    if (context_) {
        ca_context_destroy(context_);
    }
}

ca_context* CanberraBeeper::context() {
    if (!context_) {
        ca_context* created = nullptr;
        // A failure leaves context_ null, so the next beep tries again.
        if (ca_context_create(&created) != CA_SUCCESS) {
            return nullptr;
        }
        ca_context_change_props(created, CA_PROP_APPLICATION_NAME, "Chimora",
                                CA_PROP_APPLICATION_ID, "chimora", nullptr);
        context_ = created;
    }
    return context_;
}

bool CanberraBeeper::playThemeSound(ca_context* context) {
    if (options_.eventId.empty()) {
        return false;
    }
    // Fails at once, without playing, when the theme has no such event.
    return ca_context_play(context, kBeepId, CA_PROP_EVENT_ID, options_.eventId.c_str(),
                           CA_PROP_EVENT_DESCRIPTION, kDescription, CA_PROP_MEDIA_ROLE, "event",
                           CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr) == CA_SUCCESS;
}

bool CanberraBeeper::playBundledSound(ca_context* context) {
    std::optional<std::string> path;
    // A configured file replaces the bundled one: if it fails to play, the bundled file isn't
    // tried and the system bell follows.
    if (!options_.fallbackSound.empty()) {
        path = options_.fallbackSound;
    } else {
        path = Bundle::pathForResource("sounds/beep.wav");
    }
    if (!path) {
        return false;
    }
    return ca_context_play(context, kBeepId, CA_PROP_MEDIA_FILENAME, path->c_str(),
                           CA_PROP_EVENT_DESCRIPTION, kDescription, CA_PROP_MEDIA_ROLE, "event",
                           nullptr) == CA_SUCCESS;
}

void CanberraBeeper::beep() {
    // Without a context both sound attempts are skipped. Success means libcanberra took the sound,
    // not that it has finished playing.
    if (ca_context* sound = context()) {
        if (playThemeSound(sound)) {
            lastSource_ = Source::themeSound;
            return;
        }
        if (playBundledSound(sound)) {
            lastSource_ = Source::bundledSound;
            return;
        }
    }
    QApplication::beep();
    lastSource_ = Source::systemBell;
}

}  // namespace platform
