// Installed for the end-to-end tests only (scripts/headless-gnome.sh), for GNOME Shell 45 on:
// unsafe mode opens the shell's Eval and Screenshot interfaces to the test on its session bus,
// and the modules its questions need are left where Eval finds them.
import Clutter from 'gi://Clutter';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

export default class ChimoraEndToEnd extends Extension {
    enable() {
        globalThis.chimoraE2e = {Main, Clutter, GLib, Meta};
        global.context.unsafe_mode = true;
    }

    disable() {
        global.context.unsafe_mode = false;
        delete globalThis.chimoraE2e;
    }
}
