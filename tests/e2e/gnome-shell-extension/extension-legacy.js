// Installed for the end-to-end tests only (scripts/headless-gnome.sh), for GNOME Shell before 45:
// unsafe mode opens the shell's Eval and Screenshot interfaces to the test on its session bus.
/* exported init */
function init() {
    return {
        enable() {
            global.context.unsafe_mode = true;
        },
        disable() {
            global.context.unsafe_mode = false;
        },
    };
}
