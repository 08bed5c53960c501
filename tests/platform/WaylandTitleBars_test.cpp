// Whether Qt's own title bars are turned off on Wayland: only with Qt 6.4, only when the user
// chose nothing, and only where the compositor draws title bars itself.
#include "platform/qt/WaylandTitleBars.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::leaveTitleBarsToCompositor;
using platform::preferredPlatform;

using Globals = std::optional<std::vector<std::string>>;

// Neither this list nor kMutter holds a decoration manager, so their cases expect Qt's title bars
// to stay.
const std::vector<std::string> kWeston{"wl_compositor", "wl_shm", "xdg_wm_base",
                                       "weston_desktop_shell"};
const std::vector<std::string> kMutter{"wl_compositor", "wl_shm", "xdg_wm_base", "gtk_shell1",
                                       "zwp_linux_dmabuf_v1"};
// Holds both decoration managers, where kKwinProtocolAlone lacks zxdg_decoration_manager_v1: with
// the same Qt, this list is expected to give true and that one false.
const std::vector<std::string> kSway{"wl_compositor",
                                     "wl_shm",
                                     "xdg_wm_base",
                                     "org_kde_kwin_server_decoration_manager",
                                     "zxdg_decoration_manager_v1",
                                     "zwlr_layer_shell_v1"};
const std::vector<std::string> kKwinProtocolAlone{"wl_compositor", "wl_shm", "xdg_wm_base",
                                                  "org_kde_kwin_server_decoration_manager"};

TEST(WaylandTitleBars, LeftToTheCompositorOnlyWhereItDrawsThemAndQtWouldLoadItsGpuStack) {
    struct Case {
        const char* name;
        const char* platform;
        QVersionNumber qt;
        // Names only: a variable in this set counts as chosen by the user, whatever its value.
        std::set<std::string> userSet;
        // No value means that the globals could not be read, which must end like a list without
        // the right protocol.
        Globals globals;
        bool leave;
        // Checked apart from `leave`, since false comes about in two ways: kMutter with Qt 6.4.2
        // is asked for and found wanting, while Qt 6.5.0 settles the answer before the question.
        bool globalsAsked;
    };
    const QVersionNumber debian12(6, 4, 2);
    // The xcb, offscreen and user-variable cases are given kSway, whose globals would allow it, so
    // their false can only come from the platform or the variable. Likewise 6.4.0 and 6.5.0 differ
    // on the same globals.
    const std::vector<Case> cases{
        {"sway and the other wlroots compositors", "wayland", debian12, {}, kSway, true, true},
        {"the first Qt 6.4 too", "wayland", QVersionNumber(6, 4, 0), {}, kSway, true, true},
        {"GNOME's mutter offers no decorations", "wayland", debian12, {}, kMutter, false, true},
        {"weston offers no decorations", "wayland", debian12, {}, kWeston, false, true},
        // Qt 6.4 asks for a compositor's title bar through xdg-decoration only.
        {"KDE's own protocol alone", "wayland", debian12, {}, kKwinProtocolAlone, false, true},
        {"the globals cannot be read", "wayland", debian12, {}, std::nullopt, false, true},
        {"Qt 6.5 loads nothing to ask",
         "wayland",
         QVersionNumber(6, 5, 0),
         {},
         kSway,
         false,
         false},
        {"Debian 13's Qt", "wayland", QVersionNumber(6, 8, 2), {}, kMutter, false, false},
        {"X11", "xcb", debian12, {}, kSway, false, false},
        {"offscreen", "offscreen", debian12, {}, kSway, false, false},
        {"the user chose Qt's title bars",
         "wayland",
         debian12,
         {"QT_WAYLAND_DISABLE_WINDOWDECORATION"},
         kSway,
         false,
         false},
        {"the user chose a buffer integration",
         "wayland",
         debian12,
         {"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION"},
         kSway,
         false,
         false},
        {"the user chose a decoration plugin",
         "wayland",
         debian12,
         {"QT_WAYLAND_DECORATION"},
         kSway,
         false,
         false},
        {"an unrelated variable set", "wayland", debian12, {"QT_QPA_PLATFORM"}, kSway, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set by the second callback alone, so it tells whether the function got as far as reading
        // the globals.
        bool asked = false;
        const bool leave = leaveTitleBarsToCompositor(
            c.platform, c.qt,
            [&](std::string_view variable) { return c.userSet.count(std::string(variable)) > 0; },
            [&] {
                asked = true;
                return c.globals;
            });
        EXPECT_EQ(leave, c.leave);
        // Reading the globals costs a roundtrip: never where the answer is known without it.
        EXPECT_EQ(asked, c.globalsAsked);
    }
}

// Xwayland on GNOME with a Qt that cannot name a dialog to mutter; everywhere else, and
// whenever the user chose, Qt's own choice.
TEST(WaylandTitleBars, XwaylandOnGnomeOnlyWithAnOlderQtAndNoChoiceOfTheUsers) {
    using Environment = std::map<std::string, std::string>;
    const Environment gnome{
        {"XDG_CURRENT_DESKTOP", "GNOME"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};
    // Copies gnome and overwrites or adds the given variables, so a case departs from the base
    // only in what it names. It cannot remove one: an empty value stands for that, as with DISPLAY
    // for no Xwayland.
    const auto with = [&](Environment changes) {
        Environment environment = gnome;
        for (const auto& [name, value] : changes) {
            environment[name] = value;
        }
        return environment;
    };
    struct Case {
        const char* name;
        Environment environment;
        QVersionNumber qt;
        // Empty where the choice is left to Qt. Qt tries the names in a platform list from left to
        // right, so "xcb;wayland" puts X11 first and keeps wayland as the fallback.
        std::string_view platform;
    };
    const QVersionNumber debian12(6, 4, 2);
    // The desktop is matched as a whole entry of a colon-separated list: ubuntu:GNOME counts,
    // GNOME-Flashback does not. The title bar variable is given as 0 because being set is what
    // counts, not being switched on. Qt 6.7.3 and 6.8.2 stand on either side of the version limit.
    const std::vector<Case> cases{
        {"GNOME with Qt 6.4", gnome, debian12, "xcb;wayland"},
        {"GNOME with Qt 6.7", gnome, QVersionNumber(6, 7, 3), "xcb;wayland"},
        {"GNOME in a list", with({{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"}}), debian12,
         "xcb;wayland"},
        {"Qt 6.8 names its dialogs", gnome, QVersionNumber(6, 8, 2), ""},
        {"no Xwayland", with({{"DISPLAY", ""}}), debian12, ""},
        {"GNOME on X11", with({{"WAYLAND_DISPLAY", ""}}), debian12, ""},
        {"KDE Plasma", with({{"XDG_CURRENT_DESKTOP", "KDE"}}), debian12, ""},
        {"a name that only holds GNOME", with({{"XDG_CURRENT_DESKTOP", "GNOME-Flashback"}}),
         debian12, ""},
        {"no desktop named", with({{"XDG_CURRENT_DESKTOP", ""}}), debian12, ""},
        {"the user's platform", with({{"QT_QPA_PLATFORM", "wayland"}}), debian12, ""},
        {"the user's shell integration", with({{"QT_WAYLAND_SHELL_INTEGRATION", "xdg-shell"}}),
         debian12, ""},
        {"the user's title bars", with({{"QT_WAYLAND_DISABLE_WINDOWDECORATION", "0"}}), debian12,
         ""},
        {"the user's buffer integration", with({{"QT_WAYLAND_CLIENT_BUFFER_INTEGRATION", "none"}}),
         debian12, ""},
        {"the user's decoration plugin", with({{"QT_WAYLAND_DECORATION", "bradient"}}), debian12,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A missing variable and an empty one both read as an empty view. The other views point
        // into the case's own map, which outlives the call.
        const auto value = [&](std::string_view name) -> std::string_view {
            const auto found = c.environment.find(std::string(name));
            return found == c.environment.end() ? std::string_view() : found->second;
        };
        EXPECT_EQ(preferredPlatform(value, c.qt), c.platform);
    }
}

}  // namespace
