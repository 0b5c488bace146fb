#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program as a native Wayland client of KWin headless (kwin_wayland
# --virtual, the session of the fixture wayland.kwin-virtual): no pointer,
# so the buttons are pressed over the accessibility bus. The window fills
# the output; after the show and after a paste of a set put on the
# clipboard by wl-copy, KWin's keyboard service answers the Russian layout;
# the exit button ends the program.
#
# Usage: kwin_headless_paste.sh BUILD_DIR STATE_DIR
set -euo pipefail
cd "$(dirname "$0")/../../.."

build=${1:?build folder}
fixtures=tests/e2e/fixtures
source tests/e2e/wayland/session.sh
load_session "${2:?state folder}"

readonly english=0 russian=1
install_program "$build/src/app/pellamar"
group=
finish() {
  local status=$?
  [ "$status" -eq 0 ] || show_logs
  [ -z "$group" ] || kill -- "-$group" 2>/dev/null || true
}
trap finish EXIT

enable_accessibility

echo "--- the window, native and maximized"
start_as_user "$wl_state/pellamar.log" "$program"
group=$started
wait_for 'app=$(pgrep -g "$group" -x pellamar)'
wait_for 'atspi_query window "$app" "^Pellamar\$" 2>/dev/null'
wait_for '[ "$(atspi_query size "$app" "^Pellamar\$")" = "1280 800" ]'
expect_kde_layout $russian "shown"

echo "--- paste a set from wl-copy"
kde_layouts setLayout uint32:$english >/dev/null
put_on_clipboard "$fixtures/accepted.txt"
atspi_query press "$app" "Вставить сет из буфера"
wait_for "atspi_query lines '$app' | cmp -s - '$fixtures/accepted.set'" 50
expect_kde_layout $russian "pasted"

echo "--- the exit button ends the program"
atspi_query press "$app" "Выход"
wait_for '! kill -0 "$app" 2>/dev/null'
echo "headless KWin checks passed"
