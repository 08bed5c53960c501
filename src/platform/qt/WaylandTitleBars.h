// Who draws the title bars of the program's windows on Wayland: Qt, or the compositor.
//
// Every window of the program is a raster widget window that Qt paints into shared-memory
// buffers. Qt 6.4's Wayland plugin still loads its EGL client buffer integration, and with it
// Mesa, libgbm and LLVM (about 55 MB resident, 40-70 ms), at the first window shown, only to ask
// it whether Qt may draw a title bar itself (QWaylandDisplay::supportsWindowDecoration). The one
// way to skip that question is to turn Qt's own title bars off
// (QT_WAYLAND_DISABLE_WINDOWDECORATION=1, read at the first window shown). That costs nothing
// where the compositor draws title bars: Qt 6.4 asks for them through xdg-decoration
// (zxdg_decoration_manager_v1, offered by Plasma, sway and the other wlroots compositors). Where
// the compositor offers no such thing (GNOME's mutter, weston) the windows would have no title
// bar at all, so Qt keeps its own there, GPU stack and all. Newer Qt no longer loads the
// integration for that question and is left alone.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QVersionNumber>

namespace platform {

// The Wayland global through which Qt's xdg-shell plugin asks the compositor for its title bar.
// KDE's older org_kde_kwin_server_decoration_manager does not count: Qt 6.4 does not speak it,
// so a compositor offering only that would leave the windows bare (Plasma offers both).
inline constexpr std::string_view kXdgDecorationManager = "zxdg_decoration_manager_v1";

// The variables with which a user chooses Qt's decorations or its buffer integration: with any
// of them set, the user's choice is left as it is.
inline constexpr std::string_view kUsersDecorationChoices[] = {
    "QT_WAYLAND_DISABLE_WINDOWDECORATION", "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION",
    "QT_WAYLAND_DECORATION"};

// True when Qt's own title bars should be turned off: on the "wayland" platform, with Qt older
// than 6.5, with none of kUsersDecorationChoices set (`isSet` answers for a variable's name),
// and when the compositor advertises kXdgDecorationManager. `compositorGlobals` lists the
// interfaces the compositor advertises, or nullopt when they cannot be read; it is called only
// when everything else holds, since it costs a roundtrip to the compositor.
bool leaveTitleBarsToCompositor(
    std::string_view platformName, const QVersionNumber& qtVersion,
    const std::function<bool(std::string_view)>& isSet,
    const std::function<std::optional<std::vector<std::string>>()>& compositorGlobals);

// The interfaces advertised by the registry of `display` (a wl_display*), read on a private
// event queue in one roundtrip so that nothing reaches the queues of the display's owner.
// nullopt when libwayland-client is not already loaded in the process (it is never loaded here)
// or the roundtrip fails.
std::optional<std::vector<std::string>> advertisedWaylandGlobals(void* display);

// The variables with which a user chooses Qt's platform, its Wayland shell or its decorations:
// with any of them set, the program chooses no platform itself.
inline constexpr std::string_view kUsersPlatformChoices[] = {
    "QT_QPA_PLATFORM", "QT_WAYLAND_SHELL_INTEGRATION", "QT_WAYLAND_DISABLE_WINDOWDECORATION",
    "QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "QT_WAYLAND_DECORATION"};

// The platform Qt is to run on where the user chose none, or an empty view to leave Qt's own
// choice. `value` answers for an environment variable's name (empty when unset).
//
// On GNOME with a Qt older than 6.8, Qt's Wayland plugin can tell mutter only a panel's parent,
// not that it is a dialog: the panel opens in a corner as an ordinary window, and it is hidden
// with its minimised parent, which a program cannot restore on Wayland. Qt draws the title bars
// there with its GPU stack (mutter offers no xdg-decoration). Through Xwayland ("xcb") mutter
// draws them, centres the panel on its window as a modal dialog and brings a minimised window
// back with it, and no GPU library is loaded. Qt 6.8 names dialogs (xdg_wm_dialog_v1) and draws
// its title bars in shared memory, so it stays native. Only where Xwayland runs (DISPLAY set).
std::string_view preferredPlatform(const std::function<std::string_view(std::string_view)>& value,
                                   const QVersionNumber& qtVersion);

// Applies preferredPlatform to the process before the QApplication is made (by setting
// QT_QPA_PLATFORM). Returns whether it chose one; the caller removes the variable again once
// Qt has read it (restorePlatformChoice), so that nothing the program starts inherits it.
bool choosePlatformForDesktop();
void restorePlatformChoice();

// Applies leaveTitleBarsToCompositor to the running QGuiApplication, with Qt's own wl_display,
// by setting QT_WAYLAND_DISABLE_WINDOWDECORATION=1. Call it after the application object is
// made and before the first window is shown.
void leaveTitleBarsToCompositorWhereOffered();

}  // namespace platform
