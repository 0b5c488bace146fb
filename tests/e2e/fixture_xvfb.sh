#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts and stops the X server of the CTest fixture "x11": Xvfb with the
# layouts us,ru, as on a Russian user's desktop. "start" writes the
# session's variables into ENV_FILE, one NAME=value a line, and
# tests/e2e/with_session.sh runs each test of the fixture in that session.
# Another session (sway, KWin) fits the same shape: a fixture script that
# writes its own ENV_FILE, and the same wrapper.
#
# Usage: tests/e2e/fixture_xvfb.sh start|stop ENV_FILE
set -euo pipefail

action=$1
envfile=$2

stop() {
  [ -f "$envfile" ] || return 0
  local pid runtime
  pid=$(sed -n 's/^PELLAMAR_XVFB_PID=//p' "$envfile")
  runtime=$(sed -n 's/^XDG_RUNTIME_DIR=//p' "$envfile")
  if [ -n "$pid" ] && kill "$pid" 2>/dev/null; then
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  fi
  [ -n "$runtime" ] && rm -rf "$runtime"
  rm -f "$envfile"
}

start() {
  stop  # a server that an interrupted run left behind
  local runtime pid display
  runtime=$(mktemp -d)
  # Xvfb keeps none of this script's descriptors: CTest waits until the
  # test's output is closed. -noreset: a plain Xvfb resets when its last
  # client leaves and forgets the keymap. -displayfd picks a free display.
  Xvfb -noreset -screen 0 1280x800x24 -displayfd 3 3>"$runtime/display" \
    </dev/null >"${envfile%.env}.log" 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    [ -s "$runtime/display" ] && break
    kill -0 "$pid" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ -s "$runtime/display" ] || { kill "$pid"; echo "Xvfb gave no display" >&2; exit 1; }
  display=":$(head -n1 "$runtime/display")"
  DISPLAY=$display setxkbmap -layout us,ru
  cat >"$envfile" <<END
DISPLAY=$display
QT_QPA_PLATFORM=xcb
XDG_SESSION_TYPE=x11
XDG_RUNTIME_DIR=$runtime
PELLAMAR_XVFB_PID=$pid
END
  echo "Xvfb on $display"
}

case $action in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop ENV_FILE" >&2; exit 2 ;;
esac
