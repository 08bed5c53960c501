#!/usr/bin/env bash
# Remakes the pictures in docs/: the real window with a few reminders, each in a private X
# server: screenshot.png as it usually looks, screenshot-scale2.png on a screen scaled by 2
# (QT_SCALE_FACTOR=2), and screenshot-dark.png in the Fusion style with a dark palette, set the
# way a desktop sets it (a qt6ct colour scheme), with the toolkit's usual font.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build --preset default --target chimora -j "$(nproc)"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

shoot() {
  local name=$1
  shift
  env TZ="${TZ:-UTC}" "$@" tests/e2e/run_e2e.sh "$PWD/build/bin/chimora" screenshot.py "$out/$name"
  cp "$out/$name/screenshot.png" "docs/$name.png"
  echo "docs/$name.png updated"
}

shoot screenshot
shoot screenshot-scale2 QT_SCALE_FACTOR=2 CHIMORA_E2E_SCREEN=1800x1400x24

# Fusion's usual dark palette, in qt6ct's order of colour roles: window text, button, light,
# midlight, dark, mid, text, bright text, button text, base, window, shadow, highlight,
# highlighted text, link, visited link, alternate base, no role, tooltip base, tooltip text,
# placeholder text.
config=$out/config
mkdir -p "$config/qt6ct/colors"
colours='#ffffffff, #ff353535, #ff4a4a4a, #ff404040, #ff1e1e1e, #ff2a2a2a, #ffffffff, #ffff0000, #ffffffff, #ff2a2a2a, #ff353535, #ff141414, #ff2a82da, #ffffffff, #ff2a82da, #ff8a6cd1, #ff353535, #ff000000, #ff353535, #ffffffff, #80ffffff'
disabled='#ff7f7f7f, #ff353535, #ff4a4a4a, #ff404040, #ff1e1e1e, #ff2a2a2a, #ff7f7f7f, #ffff0000, #ff7f7f7f, #ff2a2a2a, #ff353535, #ff141414, #ff505050, #ff7f7f7f, #ff2a82da, #ff8a6cd1, #ff353535, #ff000000, #ff353535, #ffffffff, #80ffffff'
cat >"$config/qt6ct/colors/dark.conf" <<CONF
[ColorScheme]
active_colors=$colours
inactive_colors=$colours
disabled_colors=$disabled
CONF
cat >"$config/qt6ct/qt6ct.conf" <<CONF
[Appearance]
color_scheme_path=$config/qt6ct/colors/dark.conf
custom_palette=true
style=Fusion

[Fonts]
fixed="Monospace,9,-1,5,50,0,0,0,0,0"
general="Sans Serif,9,-1,5,50,0,0,0,0,0"
CONF
shoot screenshot-dark QT_QPA_PLATFORMTHEME=qt6ct XDG_CONFIG_HOME="$config"
