// Installed for the end-to-end tests only (scripts/headless-gnome.sh), for GNOME Shell before 45:
// unsafe mode opens the shell's Eval and Screenshot interfaces to the test on its session bus,
// and the modules its questions need are left where Eval finds them.
/* exported init */
function init() {
    return {
        enable() {
            globalThis.chimoraE2e = {
                Main: imports.ui.main, Clutter: imports.gi.Clutter, GLib: imports.gi.GLib,
                Meta: imports.gi.Meta,
            };
            global.context.unsafe_mode = true;
        },
        disable() {
            global.context.unsafe_mode = false;
            delete globalThis.chimoraE2e;
        },
    };
}
