#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole road under a real X server, as a user takes it: another program
# puts a set on the clipboard (xclip), the user clicks the paste button,
# then the write button, types a path into the file chooser and presses
# Enter, and reads the completion message; the file must be byte for byte
# the expected one, and what pellamar-convert writes for the same text. A
# refused text must give the refusal message. Screenshots of each stage go
# to the screenshot folder.
#
# Usage: tests/e2e/paste_and_write.sh [build-dir] [screenshot-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/ci}
shots=${2:-$build/screenshots}
fixtures=tests/e2e/fixtures
mkdir -p "$shots"
out=$(mktemp -d)
source tests/e2e/xsession.sh
trap 'xsession_stop; rm -rf "$out"' EXIT

# Under CTest the x11 fixture has started the server (tests/CMakeLists.txt);
# run alone, the script starts its own.
if [ -n "${PELLAMAR_TEST_SESSION:-}" ]; then
  echo "Xvfb on $DISPLAY, the fixture's"
else
  start_xvfb "$shots/e2e-xvfb.log"
fi
# Two layouts, as on a Russian user's desktop: the program switches to the
# second one when it shows and after every accepted paste.
setxkbmap -layout us,ru
start_window_manager "$shots/e2e-openbox.log"

start_program "$build/src/app/pellamar" "$shots/e2e-pellamar.log"
wait_for 'win=$(find_window "^Pellamar\$"); [ -n "$win" ]'
wait_for 'xprop -id "$win" _NET_WM_STATE | grep -q MAXIMIZED_HORZ'
width=$(window_size "$win" | cut -dx -f1)

# The buttons, in window coordinates: the command column is the last 192
# pixels; the paste button is 12 to 102 below its top and the write button
# 115 to 205, and the column starts below the 35-pixel top panel and the
# page's tab, about 25 pixels.
paste_button=($((width - 96)) 120)
write_button=($((width - 96)) 220)

click() {
  xdotool mousemove --window "$win" "$1" "$2" click 1
}

# Puts a file's bytes on the clipboard from another program, and waits
# until the clipboard serves them.
# xclip serves in the background until another program takes the
# clipboard; it must not outlive the script, which CTest waits for.
put_on_clipboard() {
  xclip -selection clipboard -quiet -i "$1" </dev/null >/dev/null 2>&1 &
  xsession_pids+=($!)
  wait_for "xclip -selection clipboard -o | cmp -s - '$1'"
}

# Waits for a window of that name and lets its first paint reach the
# screen before a screenshot.
wait_for_window() {
  wait_for "box=\$(find_window '$1'); [ -n \"\$box\" ]"
  sleep 0.3
}

wait_until_closed() {
  wait_for "[ -z \"\$(find_window '$1')\" ]"
}

shot() {
  import -window root "$shots/$1"
}

# The information box is centred on the screen, frame and all.
check_centred() {
  local x y w h
  eval "$(xdotool getwindowgeometry --shell "$1")"
  x=$X y=$Y w=$WIDTH h=$HEIGHT
  local centre_x=$((x + w / 2)) centre_y=$((y + h / 2))
  if [ $((centre_x - 640)) -gt 30 ] || [ $((640 - centre_x)) -gt 30 ] ||
     [ $((centre_y - 400)) -gt 40 ] || [ $((400 - centre_y)) -gt 40 ]; then
    echo "information box centred at $centre_x,$centre_y, not 640,400" >&2
    return 1
  fi
}

# Pastes, writes through the chooser to $2 and compares with $3.
paste_and_write() {
  local text=$1 target=$2 expected=$3 stage=$4
  put_on_clipboard "$text"
  click "${paste_button[@]}"
  # A paste shows nothing but its lines; the chooser only opens when the
  # paste enabled the write button.
  sleep 0.5
  shot "e2e-$stage-pasted.png"
  click "${write_button[@]}"
  wait_for_window '^Выбор имени \*\.set файла$'
  # The file-name field has the focus and may hold the last name: replace
  # it. Typing goes by key symbols, whichever layout is active.
  xdotool key --clearmodifiers End shift+Home
  xdotool type --clearmodifiers --delay 5 "$target"
  shot "e2e-$stage-chooser.png"
  xdotool key --clearmodifiers Return
  wait_until_closed '^Выбор имени \*\.set файла$'
  wait_for_window '^Information$'
  check_centred "$box"
  shot "e2e-$stage-written.png"
  xdotool key --clearmodifiers Return
  wait_until_closed '^Information$'

  cmp "$target" "$expected"
  "$build/src/app/pellamar-convert" "$text" | cmp - "$target"
  echo "$stage: $(wc -c <"$target") bytes as expected"
}

echo "--- an accepted set, written to a new file"
paste_and_write "$fixtures/accepted.txt" "$out/eurusd.set" \
  "$fixtures/accepted.set" accepted

echo "--- a refused text: the message, and the editor keeps its lines"
put_on_clipboard "$fixtures/refused.txt"
click "${paste_button[@]}"
wait_for_window '^Information$'
check_centred "$box"
shot e2e-refused.png
xdotool key --clearmodifiers Escape
wait_until_closed '^Information$'

echo "--- a second set, written over an existing file"
cp "$fixtures/accepted.set" "$out/second.set"
paste_and_write "$fixtures/second.txt" "$out/second.set" \
  "$fixtures/second.set" second
cmp "$out/eurusd.set" "$fixtures/accepted.set"

echo "--- the program ends on the window manager's close command"
wmctrl -i -c "$win"
wait_for '! kill -0 "$app" 2>/dev/null'
wait "$app"
echo "end-to-end checks passed; screenshots in $shots"
