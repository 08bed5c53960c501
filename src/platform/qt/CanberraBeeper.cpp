#include "platform/qt/CanberraBeeper.h"

#include <dlfcn.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <canberra.h>

#include <QApplication>

#include "platform/Bundle.h"
#include "platform/Fatal.h"

namespace platform {

namespace {

// One id for every beep, so that all of them can be told apart from other sounds of the
// process if they ever need cancelling.
constexpr uint32_t kBeepId = 1;
constexpr const char* kDescription = "Reminder beep";

// libcanberra, opened at the first beep rather than linked: a program that never beeps never
// maps it, nor its sound decoders and sound-system libraries, and start-up does not wait for
// them. Null when the library is not installed.
struct Canberra {
    decltype(&ca_context_create) create;
    decltype(&ca_context_change_props) changeProps;
    decltype(&ca_context_play) play;
    decltype(&ca_strerror) strerror;
};

const Canberra* canberra() {
    static const std::optional<Canberra> library = []() -> std::optional<Canberra> {
        // Kept open for the life of the process: its playing threads outlive any one beep.
        void* const handle = dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return std::nullopt;
        }
        Canberra found{
            reinterpret_cast<decltype(&ca_context_create)>(dlsym(handle, "ca_context_create")),
            reinterpret_cast<decltype(&ca_context_change_props)>(
                dlsym(handle, "ca_context_change_props")),
            reinterpret_cast<decltype(&ca_context_play)>(dlsym(handle, "ca_context_play")),
            reinterpret_cast<decltype(&ca_strerror)>(dlsym(handle, "ca_strerror")),
        };
        if (!found.create || !found.changeProps || !found.play || !found.strerror) {
            return std::nullopt;
        }
        return found;
    }();
    return library ? &*library : nullptr;
}

// Contexts are never destroyed. Destroying one unloads libcanberra's sound-system module while
// the thread that played its last sound may still be returning through the module's code, and
// the process crashes; the program's beeper goes as the process ends, often right after the beep
// of the quit question. Kept here, a context stays reachable for leak checkers, and the end of
// the process releases it with everything else.
void keepUntilTheProcessEnds(ca_context* context) {
    static auto* const kept = new std::vector<ca_context*>;
    kept->push_back(context);
}

}  // namespace

CanberraBeeper::CanberraBeeper() : CanberraBeeper(Options{}) {}

CanberraBeeper::CanberraBeeper(Options options) : options_(std::move(options)) {}

CanberraBeeper::~CanberraBeeper() {
    if (context_) {
        keepUntilTheProcessEnds(context_);
    }
}

ca_context* CanberraBeeper::context() {
    const Canberra* const library = canberra();
    if (!context_ && library) {
        ca_context* created = nullptr;
        if (library->create(&created) != CA_SUCCESS) {
            return nullptr;
        }
        // The sound server is told who plays: the name and the desktop entry that the program's
        // main loop gave the toolkit.
        const QByteArray name = QCoreApplication::applicationName().toUtf8();
        const QByteArray id = QGuiApplication::desktopFileName().toUtf8();
        library->changeProps(created, CA_PROP_APPLICATION_NAME, name.constData(), nullptr);
        if (!id.isEmpty()) {
            library->changeProps(created, CA_PROP_APPLICATION_ID, id.constData(), nullptr);
        }
        context_ = created;
    }
    return context_;
}

int CanberraBeeper::playThemeSound(ca_context* context) {
    if (options_.eventId.empty()) {
        return CA_ERROR_NOTFOUND;
    }
    // Fails at once, without playing, when the theme has no such event.
    return canberra()->play(context, kBeepId, CA_PROP_EVENT_ID, options_.eventId.c_str(),
                            CA_PROP_EVENT_DESCRIPTION, kDescription, CA_PROP_MEDIA_ROLE, "event",
                            CA_PROP_CANBERRA_CACHE_CONTROL, "permanent", nullptr);
}

int CanberraBeeper::playBundledSound(ca_context* context) {
    std::optional<std::string> path;
    if (!options_.fallbackSound.empty()) {
        path = options_.fallbackSound;
    } else {
        path = Bundle::pathForResource("sounds/beep.wav");
    }
    if (!path) {
        return CA_ERROR_NOTFOUND;
    }
    return canberra()->play(context, kBeepId, CA_PROP_MEDIA_FILENAME, path->c_str(),
                            CA_PROP_EVENT_DESCRIPTION, kDescription, CA_PROP_MEDIA_ROLE, "event",
                            nullptr);
}

bool CanberraBeeper::beep() {
    std::string why;
    ca_context* const sound = context();
    if (canberra() == nullptr) {
        why = "libcanberra is not installed";
    } else if (sound == nullptr) {
        why = "libcanberra made no sound context";
    } else if (playThemeSound(sound) == CA_SUCCESS) {
        lastSource_ = Source::themeSound;
        return true;
    } else if (const int bundled = playBundledSound(sound); bundled == CA_SUCCESS) {
        lastSource_ = Source::bundledSound;
        return true;
    } else {
        // The theme's failure is most often only that it has no bell: the bundled sound's
        // says why nothing plays.
        why = canberra()->strerror(bundled);
    }
    QApplication::beep();
    lastSource_ = Source::systemBell;
    sayNoSound(why);
    return false;
}

void CanberraBeeper::sayNoSound(const std::string& why) {
    if (std::exchange(saidNoSound_, true)) {
        return;
    }
    warn("sound cannot be played (" + why +
         "); a reminder that only beeps is shown as a desktop notification instead.");
}

}  // namespace platform
