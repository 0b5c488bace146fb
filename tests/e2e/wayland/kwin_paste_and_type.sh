#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a native Wayland client of KWin (the session of the
# fixture wayland.kwin, whose kxkbrc configures the layouts us,ru): after
# the show and after a paste of a set put on the clipboard by wl-copy,
# KWin's keyboard service answers the Russian layout, and keys typed into
# the editor come out Cyrillic; the editor's lines, typed one included,
# are then written through the chooser and compared. Screenshots of the
# Xvfb display KWin is nested in go to the screenshot folder.
#
# Usage: kwin_paste_and_type.sh BUILD_DIR STATE_DIR [SCREENSHOT_DIR]
set -euo pipefail
cd "$(dirname "$0")/../../.."

build=${1:?build folder}
shots=${3:-$build/screenshots}
fixtures=tests/e2e/fixtures
source tests/e2e/wayland/session.sh
load_session "${2:?state folder}"
mkdir -p "$shots"

readonly english=0 russian=1
chooser_window='^Выбор имени \*\.set файла$'
box_window='^Information$'

out=$(mktemp -d /tmp/pellamar-kwin-out.XXXXXX)
chmod 0755 "$out"
[ -z "$wl_user" ] || chown "$wl_user:" "$out"
install_program "$build/src/app/pellamar"
group=
finish() {
  local status=$?
  [ "$status" -eq 0 ] || show_logs
  [ -z "$group" ] || kill -- "-$group" 2>/dev/null || true
  rm -rf "$out"
}
trap finish EXIT

shot() {
  sleep 0.3  # the last paint
  x_shot "$shots/kwin-$1.png"
}

has_window() {
  atspi_query window "$app" "$1" 2>/dev/null
}

# KWin maximizes the window over the whole 1280 by 800 output, without a
# title bar (its decorations are not installed): the window's own
# coordinates are the output's. The command column is the last 192 pixels;
# the paste button is 12 to 102 below its top, the write button 115 to
# 205, below the 35-pixel top panel and the page's tab.
click_paste() { click_at $((1280 - 96)) 120; }
click_write() { click_at $((1280 - 96)) 220; }

enable_accessibility

echo "--- the window, native and maximized"
start_as_user "$wl_state/pellamar.log" "$program"
group=$started
wait_for 'app=$(pgrep -g "$group" -x pellamar)'
wait_for 'has_window "^Pellamar\$"'
wait_for '[ "$(atspi_query size "$app" "^Pellamar\$")" = "1280 800" ]'
shot window
expect_kde_layout $russian "shown"

echo "--- paste a set from wl-copy; typing goes in Russian"
kde_layouts setLayout uint32:$english >/dev/null
put_on_clipboard "$fixtures/accepted.txt"
click_paste
wait_for "atspi_query lines '$app' | cmp -s - '$fixtures/accepted.set'" 50
expect_kde_layout $russian "pasted"
# The keys of "ghbdtn" on an English keyboard spell "привет" in Russian.
expected=$out/typed.set
{ cat "$fixtures/accepted.set"; printf 'привет\r\n'; } >"$expected"
press_keys ctrl+End
typed=
for _ in 1 2 3; do
  # Replaces the line, should a loaded machine have lost a key of it.
  press_keys End shift+Home
  type_text ghbdtn
  if wait_for "atspi_query lines '$app' | cmp -s - '$expected'" 20 2>/dev/null; then
    typed=yes
    break
  fi
  echo "typed after the paste: $(atspi_query lines "$app" | tail -n1)" >&2
done
[ -n "$typed" ] || exit 1
echo "typed after the paste: привет"
shot typed

echo "--- write the editor's lines"
click_write
wait_for "has_window '$chooser_window'"
# The user switches to English to type the path.
kde_layouts setLayout uint32:$english >/dev/null
type_into_field "$app" "$out/typed.set.out"
shot chooser
press_keys Return
wait_for "has_window '$box_window'"
shot written
press_keys Return
wait_for "! has_window '$box_window'"
cmp "$out/typed.set.out" "$expected"
echo "written: $(wc -c <"$expected") bytes as expected"

echo "--- the exit button ends the program"
# frsbExit: Panel2 is 185 wide at the right of Panel1, inside its bevel;
# the button is at 42,1 in Panel2 and 140 by 31.
click_at $((1280 - 1 - 185 + 42 + 70)) 17
wait_for '! kill -0 "$app" 2>/dev/null'
echo "KWin checks passed; screenshots in $shots"
