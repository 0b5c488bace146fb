#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole job with the keyboard alone, under a real X server with the
# layouts us,ru and the Russian group active, as the program leaves it:
# Ctrl+Shift+V pastes the set another program put on the clipboard
# (xclip), Ctrl+S opens the chooser, the typed path and Enter write the
# file, Enter closes the message, and Ctrl+Q ends the program. The file
# must be what pellamar-convert writes for the same text.
#
# Usage: tests/e2e/keyboard_only.sh [build-dir] [screenshot-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/ci}
shots=${2:-$build/screenshots}
fixtures=tests/e2e/fixtures
for tool in Xvfb xclip xdotool openbox; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool" >&2; exit 77; }
done
mkdir -p "$shots"
out=$(mktemp -d)
source tests/e2e/xsession.sh
trap 'xsession_stop; rm -rf "$out"' EXIT

start_xvfb "$shots/keys-xvfb.log"
setxkbmap -layout us,ru
start_window_manager "$shots/keys-openbox.log"

# xdotool presses a key in the group of the key symbol it is given: it
# locks that group for the press and then restores the one before. So
# "ctrl+s" would be pressed in the Latin group; the Cyrillic symbols of the
# same keys press S, V and Q while the Russian group stays active.
paste_key=ctrl+shift+Cyrillic_em
write_key=ctrl+Cyrillic_yeru
exit_key=ctrl+Cyrillic_shorti

russian_group_active() {
  local group
  group=$(python3 tests/e2e/xkb_group.py)
  [ "$group" = 1 ] || { echo "keyboard group $group active, not ru" >&2; return 1; }
}

press() {
  russian_group_active
  xdotool key --clearmodifiers "$1"
}

wait_for_window() {
  wait_for "box=\$(find_window '$1'); [ -n \"\$box\" ]"
  sleep 0.3  # the first paint, for the screenshot
}

wait_until_closed() {
  wait_for "[ -z \"\$(find_window '$1')\" ]"
}

start_program "$build/src/app/pellamar" "$shots/keys-pellamar.log"
wait_for 'win=$(find_window "^Pellamar\$"); [ -n "$win" ]'
wait_for '[ "$(xdotool getactivewindow 2>/dev/null)" = "$win" ]'
# Showing the window switched to the Russian group.
wait_for russian_group_active

xclip -selection clipboard -i "$fixtures/accepted.txt"
wait_for "xclip -selection clipboard -o | cmp -s - '$fixtures/accepted.txt'"

echo "--- Ctrl+Shift+V pastes, Ctrl+S opens the chooser"
press "$paste_key"
press "$write_key"
wait_for_window '^Выбор имени \*\.set файла$'
target=$out/eurusd.set
xdotool key --clearmodifiers End shift+Home
xdotool type --clearmodifiers --delay 5 "$target"
import -window root "$shots/keys-chooser.png"
xdotool key --clearmodifiers Return
wait_until_closed '^Выбор имени \*\.set файла$'

echo "--- Enter closes the message"
wait_for_window '^Information$'
import -window root "$shots/keys-written.png"
xdotool key --clearmodifiers Return
wait_until_closed '^Information$'
cmp "$target" "$fixtures/accepted.set"
"$build/src/app/pellamar-convert" "$fixtures/accepted.txt" | cmp - "$target"
echo "written: $(wc -c <"$target") bytes as expected"

echo "--- Ctrl+Q ends the program"
press "$exit_key"
wait_for '! kill -0 "$app" 2>/dev/null'
wait "$app"
echo "keyboard checks passed; screenshots in $shots"
