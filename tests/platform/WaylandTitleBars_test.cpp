// Whether Qt's own title bars are turned off on Wayland: only with Qt 6.4, only when the user
// chose nothing, and only where the compositor draws title bars itself.
#include "platform/qt/WaylandTitleBars.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::leaveTitleBarsToCompositor;

using Globals = std::optional<std::vector<std::string>>;

const std::vector<std::string> kWeston{"wl_compositor", "wl_shm", "xdg_wm_base",
                                       "weston_desktop_shell"};
const std::vector<std::string> kMutter{"wl_compositor", "wl_shm", "xdg_wm_base", "gtk_shell1",
                                       "zwp_linux_dmabuf_v1"};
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
        std::set<std::string> userSet;
        Globals globals;
        bool leave;
        bool globalsAsked;
    };
    const QVersionNumber debian12(6, 4, 2);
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

}  // namespace
