#!/usr/bin/env bash
# Chimora as installed on a Linux desktop, checked from the outside:
#  1. the desktop entry, the AppStream metainfo and the manual page pass their validators;
#  2. `cmake --install` into a temporary prefix puts every file in its standard place, and
#     the entry's Exec and Icon, and the metainfo's launchable, name files that are there;
#  3. the Debian package built by CPack declares its dependencies and holds the same files;
#  4. the installed program and the one unpacked from the .deb (dpkg -x, nothing is
#     installed on this machine) each start under Xvfb, show their window with the
#     application icon and the window class the desktop entry names, and report no error; each
#     carries the icon in its "app" section, in a read-only loadable segment.
#
# Usage: install_test.sh BUILD_DIR PACKAGING_SOURCE_DIR APP_ID
set -euo pipefail

build=$(cd "$1" && pwd)
packaging=$(cd "$2" && pwd)
id=$3
icons=$packaging/../resources/icons

work=$(mktemp -d "${TMPDIR:-/tmp}/chimora-install-test.XXXXXX")
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# check DESCRIPTION COMMAND...: runs COMMAND, failing the test when it fails.
check() {
  local what=$1; shift
  if "$@"; then pass "$what"; else fail "$what"; fi
}

# The warnings and errors of `appstreamcli validate` or `validate-tree` (COMMAND PATH), one a
# line ("warning: TAG"); nothing when it passes. Infos and pedantic remarks
# pass. One warning passes too: the project has no web site on purpose, which AppStream 1.x
# warns of (url-homepage-missing) and 0.16 does not check; the tag cannot be overridden on
# both, since 0.16 refuses an override of a tag it does not know.
appstream_problems() {
  local report
  report=$(appstreamcli "$1" --no-net --format=yaml "$2" 2>&1) || true
  if ! grep -q '^Passed: ' <<<"$report"; then
    echo "no report: $report"
    return
  fi
  awk '/^- tag: / { tag = $3 }
       /^  severity: (error|warning)$/ && tag != "url-homepage-missing" { print $2 ": " tag }' <<<"$report"
}

# --- 1. Validators ------------------------------------------------------------------------
# desktop-file-validate exits 0 on mere warnings: any output counts as a failure.
out=$(desktop-file-validate "$packaging/$id.desktop" 2>&1) || true
if [ -z "$out" ]; then pass "desktop entry validates"; else fail "desktop-file-validate: $out"; fi
out=$(appstream_problems validate "$packaging/$id.metainfo.xml")
if [ -z "$out" ]; then pass "metainfo validates"; else fail "appstreamcli validate: $out"; fi
# The project has no web site: a URL in the metainfo would point at nothing.
if urls=$(grep -oE 'https?://[^<"]*' "$packaging/$id.metainfo.xml"); then
  fail "the metainfo names addresses that do not exist: $urls"
else
  pass "metainfo names no web address"
fi
out=$(groff -man -ww -z "$packaging/chimora.1" 2>&1) || true
if [ -z "$out" ]; then pass "manual page formats without warnings"; else fail "groff: $out"; fi

# --- Helpers for an installed tree --------------------------------------------------------
# The value of KEY in the desktop entry's [Desktop Entry] group.
desktop_key() {
  sed -n "/^\[Desktop Entry\]/,/^\[/s/^$2=//p" "$1" | head -n 1
}

# check_tree ROOT LABEL: the files every installation holds, under ROOT (a prefix).
check_tree() {
  local root=$1 label=$2 f before=$failures
  local expected=(
    "share/applications/$id.desktop"
    "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg"
    "share/icons/hicolor/48x48/apps/$id.png"
    "share/man/man1/chimora.1.gz"
    "share/chimora/translations/chimora_de.qm"
    "share/chimora/translations/chimora_fr.qm"
    "bin/chimora"
  )
  for f in "${expected[@]}"; do
    [ -f "$root/$f" ] || fail "$label: $f is missing"
  done
  [ -x "$root/bin/chimora" ] || fail "$label: bin/chimora is not executable"

  # Every resource the build tree's program uses is installed beside the installed one.
  while IFS= read -r -d '' f; do
    f=${f#"$build/share/chimora/"}
    cmp -s "$build/share/chimora/$f" "$root/share/chimora/$f" || fail "$label: share/chimora/$f is missing or differs"
  done < <(find "$build/share/chimora" -type f -print0 2>/dev/null)

  cmp -s "$icons/chimora.svg" "$root/share/icons/hicolor/scalable/apps/$id.svg" ||
    fail "$label: the scalable icon is not the artwork"
  file -b "$root/share/icons/hicolor/48x48/apps/$id.png" | grep -q '^PNG image data, 48 x 48' ||
    fail "$label: the 48x48 icon is not a 48x48 PNG"
  gzip -t "$root/share/man/man1/chimora.1.gz" && grep -q 'takes no options' <<<"$(zcat "$root/share/man/man1/chimora.1.gz")" ||
    fail "$label: the manual page is not the compressed chimora(1)"

  # The entry's Exec and Icon, and the metainfo's launchable, name what is installed.
  local entry=$root/share/applications/$id.desktop exec icon
  exec=$(desktop_key "$entry" Exec)
  icon=$(desktop_key "$entry" Icon)
  [ "$exec" = chimora ] || fail "$label: Exec=$exec, expected chimora"
  [ "$icon" = "$id" ] || fail "$label: Icon=$icon, expected $id"
  [ -f "$root/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$label: no theme icon named $icon"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/share/metainfo/$id.metainfo.xml" ||
    fail "$label: the metainfo does not launch $id.desktop"
  grep -q "<id>$id</id>" "$root/share/metainfo/$id.metainfo.xml" || fail "$label: the metainfo's id is not $id"
  # AppStream's own check of the installed tree: the metainfo, its desktop entry and icon.
  local out
  out=$(appstream_problems validate-tree "$root")
  [ -z "$out" ] || fail "$label: appstreamcli validate-tree: $out"
  [ "$failures" = "$before" ] && pass "$label: every file in its place"
  return 0
}

# check_icon_section PROGRAM LABEL: the "app" section holds the 64-byte header and the
# committed TIFF, and lies in a read-only loadable segment (flags R only).
check_icon_section() {
  local program=$1 label=$2
  {
    printf 'F\tChimora.app\tChimora\tapp\nF\tChimora\tChimora\tapp\n'
    head -c 16 /dev/zero
    cat "$icons/chimora.tiff"
  } >"$work/expected-app-section"
  if objcopy -O binary --only-section=app "$program" "$work/app-section" &&
     cmp -s "$work/expected-app-section" "$work/app-section"; then
    pass "$label: \"app\" section holds the header and the icon"
  else
    fail "$label: the \"app\" section is missing or differs from header + chimora.tiff"
  fi
  # readelf lists the program headers (type ... flags align), then the sections each one
  # maps, by index: the flags of the LOAD segments that map "app".
  local flags
  flags=$(readelf -l -W "$program" | awk '
    /^  [A-Z_]+ +0x/ {
      f = ""; for (i = 7; i < NF; i++) f = f (f == "" ? "" : " ") $i
      type[count] = $1; flg[count] = f; count++
    }
    /^   [0-9]+ / {
      for (i = 2; i <= NF; i++) if ($i == "app" && type[$1 + 0] == "LOAD") print flg[$1 + 0]
    }')
  # One segment, flags "R": neither writable nor executable.
  if [ "$flags" = R ]; then
    pass "$label: \"app\" is in a read-only segment"
  else
    fail "$label: the segment holding \"app\" has flags '${flags:-none}', expected R"
  fi
}

# Starts one X server for the whole test; -displayfd picks a free display.
start_xvfb() {
  [ -n "$xvfb_pid" ] && return
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  # It says its display once it accepts clients: waited for as long as it runs, up to a minute.
  local deadline=$((SECONDS + 60))
  while [ ! -s "$work/display" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$xvfb_pid" 2>/dev/null; do
    sleep 0.1
  done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; return 1; }
  display=:$(head -n 1 "$work/display")
}

# How long a started program may take to show its window.
window_wait=120

# launch PROGRAM LABEL ENTRY: starts PROGRAM as a desktop would, waits for its window,
# checks the window, ends the program and looks for errors in what it wrote.
launch() {
  local program=$1 label=$2 entry=$3
  local err=$work/$label.stderr
  start_xvfb || return
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  # A clean session: no inherited Qt platform choice, a temporary home, run from elsewhere
  # than the build tree so only the executable's own location can lead to its resources.
  (cd / && exec env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/runtime" "$program") >"$work/$label.stdout" 2>"$err" &
  local pid=$! window= deadline=$((SECONDS + window_wait))
  # Polls for the window, and stops waiting as soon as the program has ended. The bound is
  # generous: a loaded machine may take long to start the program, and a pass never waits it.
  while [ "$SECONDS" -lt "$deadline" ]; do
    window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Chimora$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    if kill -0 "$pid" 2>/dev/null; then
      fail "$label: no window named Chimora appeared within $window_wait s"
      kill "$pid" 2>/dev/null || true
    else
      fail "$label: the program ended without showing a window"
    fi
    wait "$pid" 2>/dev/null || true
    sed 's/^/    /' "$err" >&2
    return
  fi
  kill -0 "$pid" 2>/dev/null || fail "$label: the program ended after showing its window"
  pass "$label: window shown"

  # The desktop matches the window to its entry by WM_CLASS; the window carries the icon.
  local wm_class expected_class
  wm_class=$(xprop -display "$display" -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
  expected_class=$(desktop_key "$entry" StartupWMClass)
  [ "$wm_class" = "$expected_class" ] ||
    fail "$label: the window's class is '$wm_class', the entry's StartupWMClass '$expected_class'"
  # Read whole before it is searched: grep -q leaves at the first match, and xprop, still
  # writing the icon's picture, would die of the closed pipe and fail the pipeline.
  local icon
  icon=$(xprop -display "$display" -id "$window" _NET_WM_ICON 2>&1) || true
  grep -q 'Icon ([0-9]* x [0-9]*)' <<<"$icon" ||
    fail "$label: the window has no icon (_NET_WM_ICON): ${icon:0:200}"

  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if grep -qiE 'error|cannot|can.t|could not|couldn.t|not found|missing|failed|unable|no such' "$err"; then
    fail "$label: the program reported an error:"
    sed 's/^/    /' "$err" >&2
  else
    pass "$label: no error reported"
  fi
}

# --- 2. Installation into a temporary prefix ----------------------------------------------
prefix=$work/prefix
if cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  pass "cmake --install"
  check_tree "$prefix" "installed"
  check_icon_section "$prefix/bin/chimora" "installed"
  launch "$prefix/bin/chimora" "installed" "$prefix/share/applications/$id.desktop"
else
  fail "cmake --install failed:"
  sed 's/^/    /' "$work/install.log" >&2
fi

# --- 3. The Debian package ----------------------------------------------------------------
if cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/cpack" >"$work/cpack.log" 2>&1; then
  pass "cpack"
else
  fail "cpack failed:"
  sed 's/^/    /' "$work/cpack.log" >&2
fi
deb=$(find "$work/cpack" -maxdepth 1 -name 'chimora_*.deb' | head -n 1)
if [ -n "$deb" ]; then
  pass "built $(basename "$deb")"
  [ "$(dpkg-deb -f "$deb" Package)" = chimora ] || fail "deb: the package is not named chimora"
  [ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "deb: no Maintainer"
  [ -z "$(dpkg-deb -f "$deb" Homepage)" ] || fail "deb: names a homepage that does not exist"
  [ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "deb: no Description"
  depends=$(dpkg-deb -f "$deb" Depends)
  # What the program opens at run time, through the package that holds it on this system.
  plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
  for f in "$plugins/platforms/libqxcb.so" "$plugins/platforms/libqwayland-generic.so" \
    "$plugins/imageformats/libqtiff.so" "$(ldconfig -p | awk '$1 == "libcanberra.so.0" {print $NF; exit}')"; do
    p=$(dpkg-query -S "$(readlink -f "$f")" 2>/dev/null | head -n 1 | cut -d: -f1)
    if [ -z "$p" ]; then fail "deb: no installed package holds $f"; continue; fi
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "deb: Depends lacks $p (for $f): $depends"
  done
  # dpkg-shlibdeps added the libraries the program links, the SVG library among them.
  for p in libc6 libqt6widgets6 libqt6svg6; do
    grep -qE "(^|, )$p( |,|$)" <<<"$depends" || fail "deb: Depends lacks $p (shlibdeps): $depends"
  done
  dpkg -x "$deb" "$work/deb"
  check_tree "$work/deb/usr" "deb"
  check_icon_section "$work/deb/usr/bin/chimora" "deb"
  launch "$work/deb/usr/bin/chimora" "deb" "$work/deb/usr/share/applications/$id.desktop"
else
  fail "cpack made no chimora_*.deb"
fi

if [ $failures -gt 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "all install checks passed"
