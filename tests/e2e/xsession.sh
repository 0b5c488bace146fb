# SPDX-License-Identifier: GPL-3.0-or-later
# A private X session for the checks that need a real X server, sourced by
# the CI steps: Xvfb, then start_window_manager when a check needs one.
# Defines wait_for, and stops what it started when the shell exits.

export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR

xsession_pids=()
xsession_stop() {
  for pid in "${xsession_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$XDG_RUNTIME_DIR"
}
trap xsession_stop EXIT

# shellcheck source=tests/e2e/wait_for.sh
source "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

# Starts Xvfb with a 1280 by 800 screen and exports its DISPLAY; its log
# goes to $1. -noreset: a plain Xvfb resets when its last client leaves and
# forgets the keymap that setxkbmap gave it. -displayfd picks a free
# display number.
start_xvfb() {
  local log=$1 displayfile
  displayfile=$(mktemp)
  Xvfb -noreset -screen 0 1280x800x24 -displayfd 4 4>"$displayfile" \
    >"$log" 2>&1 &
  xsession_pids+=($!)
  wait_for '[ -s "$displayfile" ]'
  DISPLAY=":$(head -n1 "$displayfile")"
  export DISPLAY
  rm -f "$displayfile"
  echo "Xvfb on $DISPLAY"
}

# Starts openbox, logging to $1, and waits until it manages the screen.
start_window_manager() {
  openbox >"$1" 2>&1 &
  xsession_pids+=($!)
  wait_for 'wmctrl -m >/dev/null 2>&1'
}

# Starts a program in the background, logging to $2; its pid is in $app.
start_program() {
  "$1" >"$2" 2>&1 &
  app=$!
  xsession_pids+=("$app")
}

# The first visible window whose name matches the regular expression, or
# nothing.
find_window() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1
}

window_size() {
  xdotool getwindowgeometry "$1" | awk '/Geometry:/ {print $2}'
}
