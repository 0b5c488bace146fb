#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a native Wayland client of sway (the session of the
# fixture wayland.sway): its window fills the output; a set put on the
# clipboard by wl-copy is pasted (the editor's lines read over the
# accessibility bus), written through the chooser, and compared with the
# expected file and with pellamar-convert's; the same for a set as large as
# the editor holds; a refused text gives the message. The keyboard's
# layouts are us,ru: after the show and after a paste the Russian one is
# active, another window's focus gives the earlier one back, and the
# program's focus restores Russian. Screenshots go to the screenshot
# folder.
#
# Usage: sway_paste_and_write.sh BUILD_DIR STATE_DIR [SCREENSHOT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../../.."

build=${1:?build folder}
shots=${3:-$build/screenshots}
fixtures=tests/e2e/fixtures
source tests/e2e/wayland/session.sh
load_session "${2:?state folder}"
mkdir -p "$shots"

readonly english=0 russian=1
program_window='^io\.github\.pellamar\.Pellamar$'
chooser_window='^Выбор имени \*\.set файла$'
box_window='^Information$'

# The chooser gets the path typed, in plain keys only (see write_and_compare).
out=/tmp/pellamar-out-$$-$RANDOM
mkdir -m 0755 "$out"
[ -z "$wl_user" ] || chown "$wl_user:" "$out"
install_program "$build/src/app/pellamar"
groups=()
finish() {
  local status=$?
  [ "$status" -eq 0 ] || show_logs
  for group in "${groups[@]}"; do kill -- "-$group" 2>/dev/null || true; done
  rm -rf "$out"
}
trap finish EXIT

sway_query() {
  as_user /usr/bin/python3 - "$@" <"$wl_tests/sway_query.py"
}

# Waits for a window whose title or app_id matches; its content's place
# is then in $x $y $w $h.
wait_for_window() {
  wait_for "read -r x y w h focus shell < <(sway_query window '$1')" "${2:-100}"
  sleep 0.3  # its first paint
}

wait_until_closed() {
  wait_for "! sway_query window '$1' >/dev/null"
}

expect_layout() {
  if ! wait_for "[ \"\$(sway_query layout)\" = $1 ]" 20 2>/dev/null; then
    echo "$2: keyboard layout $(sway_query layout), not $1" >&2
    return 1
  fi
  echo "$2: layout $1"
}

shot() {
  grim_shot "$shots/sway-$1.png"
}

click_in_program() {
  wait_for_window "$program_window"
  click_at $((x + w - 96)) $((y + $1))
}

# The command column is the last 192 pixels; the paste button is 12 to 102
# below its top, the write button 115 to 205, below the 35-pixel top panel
# and the page's tab.
click_paste() { click_in_program 120; }
click_write() { click_in_program 220; }

editor_holds() {
  atspi_query lines "$app" | cmp -s - "$1"
}

# Writes the editor through the chooser to $1, and compares the file with
# $2 and with pellamar-convert's for the text $3.
write_and_compare() {
  local target=$1 expected=$2 text=$3 stage=$4
  click_write
  wait_for_window "$chooser_window" "${5:-100}"
  # sway's X11 backend takes the layout of each key it gets from the X
  # server from that key's modifiers (none: the first layout, Shift: the
  # second): keys without Shift type in English whatever the layout, and
  # the path has none.
  type_into_field "$app" "$target"
  shot "$stage-chooser"
  press_keys Return
  wait_for_window "$box_window" "${5:-100}"
  shot "$stage-written"
  press_keys Return
  wait_until_closed "$box_window"
  cmp "$target" "$expected"
  "$build/src/app/pellamar-convert" "$text" | cmp - "$target"
  echo "$stage: $(wc -c <"$target") bytes as expected"
}

# The accessibility bus first: Qt looks for it when it starts.
enable_accessibility

echo "--- the window, native and filling the output"
start_as_user "$wl_state/pellamar.log" "$program"
groups+=("$started")
wait_for_window "$program_window"
app=$(pgrep -g "$started" -x pellamar)
[ "$shell" = xdg_shell ] || { echo "the window is a $shell client" >&2; exit 1; }
read -r output_w output_h < <(sway_query output)
fills_output() {
  wait_for_window "$program_window"
  [ $((x + w)) -ge $((output_w - 4)) ] && [ $((y + h)) -ge $((output_h - 4)) ]
}
if ! wait_for fills_output 50 2>/dev/null; then
  echo "window ${w}x$h at $x,$y does not fill the ${output_w}x$output_h output" >&2
  exit 1
fi
shot window
expect_layout $russian "shown"

echo "--- paste a set from wl-copy, write it"
put_on_clipboard "$fixtures/accepted.txt"
click_paste
wait_for "editor_holds '$fixtures/accepted.set'" 50
expect_layout $russian "pasted"
shot pasted

echo "--- another window's focus gives the earlier layout back"
# The user goes back to English, then pastes: Russian again.
as_user swaymsg -q input type:keyboard xkb_switch_layout $english
click_paste
expect_layout $russian "pasted again"
start_as_user "$wl_state/other.log" foot --app-id pellamar-test-other sleep 600
other=$started
groups+=("$other")
wait_for "sway_query window '^pellamar-test-other\$' | grep -q ' focused '"
expect_layout $english "other window focused"
shot other-window
as_user swaymsg -q "[app_id=\"$program_window\"] focus"
expect_layout $russian "program focused again"
kill -- "-$other"
wait_until_closed '^pellamar-test-other$'

write_and_compare "$out/eurusd.set" "$fixtures/accepted.set" \
  "$fixtures/accepted.txt" accepted

echo "--- a refused text: the message, and the editor keeps its lines"
put_on_clipboard "$fixtures/refused.txt"
click_paste
wait_for_window "$box_window"
shot refused
press_keys Escape
wait_until_closed "$box_window"
editor_holds "$fixtures/accepted.set"

echo "--- a set as large as the editor holds"
large=$out/large.txt
/usr/bin/python3 "$wl_tests/make_large_set.py" >"$large"
"$build/src/app/pellamar-convert" "$large" >"$out/large.expected"
put_on_clipboard "$large"
SECONDS=0
click_paste
# The chooser opens once the paste has ended.
write_and_compare "$out/large.set" "$out/large.expected" "$large" large 600
echo "large set: pasted and written in ${SECONDS} s"

echo "--- the exit button ends the program"
wait_for_window "$program_window"
# frsbExit: Panel2 is 185 wide at the right of Panel1, inside its bevel;
# the button is at 42,1 in Panel2 and 140 by 31.
click_at $((x + w - 1 - 185 + 42 + 70)) $((y + 17))
wait_for '! kill -0 "$app" 2>/dev/null'
echo "sway checks passed; screenshots in $shots"
