/*
 * Steers Qt through two environment variables: which platform plugin it runs on, and whether it
 * draws its own title bars. The decisions take their facts as arguments and callbacks, and two
 * process-level functions supply those from the real environment and Qt. choosePlatformForDesktop
 * has to run before the application object exists, leaveTitleBarsToCompositorWhereOffered after it
 * and before the first window. The latter lists the compositor's globals through functions looked
 * up in the loaded libwayland-client; a failure on that path counts as no answer and leaves Qt's
 * title bars on.
 */
#include "platform/qt/WaylandTitleBars.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <dlfcn.h>
#include <wayland-client-core.h>
#include <wayland-client-protocol.h>

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QtGlobal>
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include <qpa/qplatformnativeinterface.h>
#endif

namespace platform {

bool leaveTitleBarsToCompositor(
    std::string_view platformName, const QVersionNumber& qtVersion,
    const std::function<bool(std::string_view)>& isSet,
    const std::function<std::optional<std::vector<std::string>>()>& compositorGlobals) {
    // Version 6.4.2 sorts below 6.5 and goes on to the next check; 6.5.0 does not.
    if (platformName != "wayland" || qtVersion >= QVersionNumber(6, 5)) {
        return false;
    }
    if (std::any_of(std::begin(kUsersDecorationChoices), std::end(kUsersDecorationChoices),
                    isSet)) {
        return false;
    }
    const std::optional<std::vector<std::string>> globals = compositorGlobals();
    // No answer and an empty list both give false. Names are compared whole, so a longer name that
    // merely contains this one does not count.
    return globals &&
           std::find(globals->begin(), globals->end(), kXdgDecorationManager) != globals->end();
}

namespace {

// A colon-separated desktop list (XDG_CURRENT_DESKTOP, "ubuntu:GNOME") names `desktop`.
bool namesDesktop(std::string_view list, std::string_view desktop) {
    // For "ubuntu:GNOME" the first pass compares characters 0 to 6, "ubuntu"; the second starts at
    // 7, finds no colon, takes the length 12 as its end and compares "GNOME".
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        if (list.substr(start, end - start) == desktop) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string_view preferredPlatform(const std::function<std::string_view(std::string_view)>& value,
                                   const QVersionNumber& qtVersion) {
    // A variable set to an empty string counts as unset here, unlike in
    // leaveTitleBarsToCompositorWhereOffered, whose isSet asks whether the variable exists.
    if (std::any_of(std::begin(kUsersPlatformChoices), std::end(kUsersPlatformChoices),
                    [&](std::string_view name) { return !value(name).empty(); })) {
        return {};
    }
    // Qt 6.7 with "ubuntu:GNOME" and both displays set passes; Qt 6.8, another desktop or an empty
    // DISPLAY leaves the choice to Qt.
    if (qtVersion >= QVersionNumber(6, 8) || !namesDesktop(value("XDG_CURRENT_DESKTOP"), "GNOME") ||
        value("WAYLAND_DISPLAY").empty() || value("DISPLAY").empty()) {
        return {};
    }
    // Wayland still, should Xwayland fail to answer.
    return "xcb;wayland";
}

bool choosePlatformForDesktop() {
    // The view points into the environment itself, so it holds only until that variable changes.
    // The result of preferredPlatform is a literal or empty, and so outlives the qputenv below.
    const auto value = [](std::string_view name) -> std::string_view {
        const char* const set = std::getenv(std::string(name).c_str());
        return set ? std::string_view(set) : std::string_view();
    };
    const std::string_view platform = preferredPlatform(value, QLibraryInfo::version());
    if (platform.empty()) {
        return false;
    }
    qputenv("QT_QPA_PLATFORM",
            QByteArray(platform.data(), static_cast<qsizetype>(platform.size())));
    return true;
}

// Removing the variable is enough to restore it, because a platform is chosen only while it is
// unset or empty. Call this only after choosePlatformForDesktop returned true, or the user's own
// value is lost.
void restorePlatformChoice() {
    qunsetenv("QT_QPA_PLATFORM");
}

namespace {

// libwayland-client as Qt's Wayland plugin loaded it. The program does not link it, so that an
// X11 session never maps it; only what is needed for one registry roundtrip is looked up.
class LoadedWaylandClient {
  public:
    // RTLD_NOLOAD gives a handle only when the library is already mapped, and that handle holds a
    // reference which the destructor gives back.
    LoadedWaylandClient() : handle_(dlopen("libwayland-client.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
        if (handle_ == nullptr) {
            return;
        }
        // The chain stops at the first symbol not found and leaves the later pointers null, so
        // check complete() before calling through them.
        complete_ = find(createQueue, "wl_display_create_queue") &&
                    find(destroyQueue, "wl_event_queue_destroy") &&
                    find(createWrapper, "wl_proxy_create_wrapper") &&
                    find(destroyWrapper, "wl_proxy_wrapper_destroy") &&
                    find(setQueue, "wl_proxy_set_queue") &&
                    find(marshalConstructor, "wl_proxy_marshal_constructor") &&
                    find(addListener, "wl_proxy_add_listener") &&
                    find(destroyProxy, "wl_proxy_destroy") &&
                    find(roundtripQueue, "wl_display_roundtrip_queue") &&
                    find(registryInterface, "wl_registry_interface");
    }
    ~LoadedWaylandClient() {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    LoadedWaylandClient(const LoadedWaylandClient&) = delete;
    LoadedWaylandClient& operator=(const LoadedWaylandClient&) = delete;

    bool complete() const { return complete_; }

    // decltype takes the signatures from the headers without evaluating the names, so no link to
    // the library arises.
    decltype(&wl_display_create_queue) createQueue = nullptr;
    decltype(&wl_event_queue_destroy) destroyQueue = nullptr;
    decltype(&wl_proxy_create_wrapper) createWrapper = nullptr;
    decltype(&wl_proxy_wrapper_destroy) destroyWrapper = nullptr;
    decltype(&wl_proxy_set_queue) setQueue = nullptr;
    decltype(&wl_proxy_marshal_constructor) marshalConstructor = nullptr;
    decltype(&wl_proxy_add_listener) addListener = nullptr;
    decltype(&wl_proxy_destroy) destroyProxy = nullptr;
    decltype(&wl_display_roundtrip_queue) roundtripQueue = nullptr;
    const wl_interface* registryInterface = nullptr;

  private:
    template <typename T>
    bool find(T& symbol, const char* name) {
        symbol = reinterpret_cast<T>(dlsym(handle_, name));
        return symbol != nullptr;
    }

    void* const handle_;
    bool complete_ = false;
};

// The name is copied because the event's string lasts only as long as the dispatch.
void addGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    static_cast<std::vector<std::string>*>(data)->emplace_back(interface);
}

// libwayland aborts on an event whose listener entry is null, so this one needs a function even
// though removals do not matter here.
void removeGlobal(void*, wl_registry*, std::uint32_t) {}

}  // namespace

std::optional<std::vector<std::string>> advertisedWaylandGlobals(void* display) {
    if (display == nullptr) {
        return std::nullopt;
    }
    const LoadedWaylandClient wayland;
    if (!wayland.complete()) {
        return std::nullopt;
    }
    auto* const wlDisplay = static_cast<wl_display*>(display);
    // A wrapper on a queue of its own: the registry made through it and its events stay on that
    // queue, and Qt's event thread, reading the same connection, never dispatches them.
    wl_event_queue* const queue = wayland.createQueue(wlDisplay);
    if (queue == nullptr) {
        return std::nullopt;
    }
    auto* const wrapper = static_cast<wl_proxy*>(wayland.createWrapper(wlDisplay));
    if (wrapper == nullptr) {
        wayland.destroyQueue(queue);
        return std::nullopt;
    }
    // Must come before the registry is made: a new proxy inherits the queue of the one it is
    // created through.
    wayland.setQueue(wrapper, queue);
    wl_proxy* const registry = wayland.marshalConstructor(wrapper, WL_DISPLAY_GET_REGISTRY,
                                                          wayland.registryInterface, nullptr);
    wayland.destroyWrapper(wrapper);
    if (registry == nullptr) {
        wayland.destroyQueue(queue);
        return std::nullopt;
    }
    // Static because libwayland keeps the pointer to the listener, not a copy.
    static const wl_registry_listener listener{addGlobal, removeGlobal};
    std::vector<std::string> globals;
    wayland.addListener(
        registry, reinterpret_cast<void (**)(void)>(const_cast<wl_registry_listener*>(&listener)),
        &globals);
    // The compositor handles requests in order, so the globals it announces for the registry
    // arrive before the roundtrip's own reply. A negative result means the connection failed.
    const bool answered = wayland.roundtripQueue(wlDisplay, queue) >= 0;
    // The registry goes before the queue it is attached to, and both go before the result is
    // looked at, so a failed roundtrip leaks neither.
    wayland.destroyProxy(registry);
    wayland.destroyQueue(queue);
    if (!answered) {
        return std::nullopt;
    }
    return globals;
}

void leaveTitleBarsToCompositorWhereOffered() {
    const auto isSet = [](std::string_view name) {
        return qEnvironmentVariableIsSet(std::string(name).c_str());
    };
    const auto compositorGlobals = []() -> std::optional<std::vector<std::string>> {
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
        if (native == nullptr) {
            return std::nullopt;
        }
        return advertisedWaylandGlobals(native->nativeResourceForIntegration("wl_display"));
#else
        // Built against a Qt that no longer loads its GPU stack for the title bar question,
        // and so running on one.
        return std::nullopt;
#endif
    };
    // The lambda with the native interface runs only once the platform name has proved to be
    // "wayland", so other platforms are not asked for a wl_display.
    if (leaveTitleBarsToCompositor(QGuiApplication::platformName().toStdString(),
                                   QLibraryInfo::version(), isSet, compositorGlobals)) {
        qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
    }
}

}  // namespace platform
