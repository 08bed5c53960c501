// Installed for the end-to-end tests only (scripts/headless-gnome.sh), for GNOME Shell 45 on:
// unsafe mode opens the shell's Eval and Screenshot interfaces to the test on its session bus.
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class ChimoraEndToEnd extends Extension {
    enable() {
        global.context.unsafe_mode = true;
    }

    disable() {
        global.context.unsafe_mode = false;
    }
}
