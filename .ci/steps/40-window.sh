#!/usr/bin/env bash
# The window under a real X server: the keyboard-layout switch test, the
# program started, screenshots of it maximized and restored, its exit by the
# exit button and by the window manager's close command, and the desktop
# files validated and installed.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${PELLAMAR_BUILD_DIR:-build/ci}
shots=$build/screenshots
mkdir -p "$shots"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$XDG_RUNTIME_DIR"
}
trap cleanup EXIT

# -noreset: a plain Xvfb resets when its last client leaves and forgets the
# keymap that setxkbmap gave it. -displayfd picks a free display number.
displayfile=$(mktemp)
Xvfb -noreset -screen 0 1280x800x24 -displayfd 4 4>"$displayfile" \
  >"$shots/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$displayfile" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$displayfile")"
rm -f "$displayfile"
echo "Xvfb on $DISPLAY"

echo "--- keyboard-layout switch"
"$build/tests/shell/tst_xkb_layout_switch"
setxkbmap -layout us,ru

openbox >"$shots/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do wmctrl -m >/dev/null 2>&1 && break; sleep 0.1; done

# Waits up to 10 s for a shell condition.
wait_for() {
  for _ in $(seq 100); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1" >&2
  return 1
}

window_size() {
  xdotool getwindowgeometry "$1" | awk '/Geometry:/ {print $2}'
}

start_window() {
  "$build/src/app/pellamar" >"$shots/pellamar.log" 2>&1 &
  app=$!
  pids+=("$app")
  wait_for 'win=$(xdotool search --onlyvisible --name "^Pellamar\$" 2>/dev/null | head -n1); [ -n "$win" ]'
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
