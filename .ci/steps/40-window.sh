#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window under a real X server: the tests of label x11 but the end-to-end
# ones, each in the CTest fixture's Xvfb (tests/CMakeLists.txt); then the
# program started, screenshots of it maximized and restored, its exit by the
# exit button and by the window manager's close command, and the desktop
# files validated and installed.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${PELLAMAR_BUILD_DIR:-build/ci}
shots=$build/screenshots
mkdir -p "$shots"
source tests/e2e/xsession.sh

echo "--- real-display tests: keyboard-layout switch, clipboard"
ctest --test-dir "$build" -L x11 -E '^e2e[.]' --output-on-failure

start_xvfb "$shots/xvfb.log"
setxkbmap -layout us,ru

start_window_manager "$shots/openbox.log"

start_window() {
  start_program "$build/src/app/pellamar" "$shots/pellamar.log"
  wait_for 'win=$(find_window "^Pellamar\$"); [ -n "$win" ]'
}

echo "--- the window"
start_window
name=$(xdotool getwindowname "$win")
[ "$name" = "Pellamar" ] || { echo "caption is '$name', not 'Pellamar'" >&2; exit 1; }
wait_for '[ "$(window_size "$win")" != "870x640" ] && xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED_HORZ'
sleep 0.5  # let the last paint reach the screen
import -window root "$shots/window-maximized.png"
echo "maximized: $(window_size "$win")"

wmctrl -i -r "$win" -b remove,maximized_vert,maximized_horz
wait_for '[ "$(window_size "$win")" = "870x640" ]'
width=870
# Hover over the paste button to show its look under the mouse.
xdotool mousemove --window "$win" $((width - 96)) 120
sleep 0.5
import -window root "$shots/window-normal.png"
echo "restored: $(window_size "$win")"

echo "--- the exit button ends the program"
# frsbExit: Panel2 is 185 wide at the right of Panel1, inside its bevel;
# the button is at 42,1 in Panel2 and 140 by 31.
xdotool mousemove --window "$win" $((width - 1 - 185 + 42 + 70)) $((1 + 1 + 15)) click 1
wait_for '! kill -0 "$app" 2>/dev/null'
wait "$app"

echo "--- the window manager's close command ends the program"
start_window
wmctrl -i -c "$win"
wait_for '! kill -0 "$app" 2>/dev/null'
wait "$app"

echo "--- desktop files"
appstreamcli validate --no-net resources/io.github.pellamar.Pellamar.metainfo.xml
desktop-file-validate resources/io.github.pellamar.Pellamar.desktop
stage=$(mktemp -d)
cmake --install "$build" --prefix "$stage" >/dev/null
for file in bin/pellamar bin/pellamar-convert \
    share/applications/io.github.pellamar.Pellamar.desktop \
    share/metainfo/io.github.pellamar.Pellamar.metainfo.xml \
    share/icons/hicolor/scalable/apps/io.github.pellamar.Pellamar.svg; do
  [ -e "$stage/$file" ] || { echo "not installed: $file" >&2; exit 1; }
done
rm -rf "$stage"
echo "window checks passed; screenshots in $shots"
