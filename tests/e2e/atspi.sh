#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole job over the accessibility bus, as a screen reader does it
# (tests/e2e/atspi_test.py): under a private X server and D-Bus session,
# with the AT-SPI bus started before the program. The set holds what the
# editor keeps in its own form: a line long enough to be kept in pieces,
# and the separators that show as stand-ins.
#
# Usage: tests/e2e/atspi.sh [build-dir] [log-dir]
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/ci}
logs=${2:-$build/screenshots}
if [ -z "${PELLAMAR_ATSPI_SESSION:-}" ]; then
  export PELLAMAR_ATSPI_SESSION=1
  exec dbus-run-session -- bash "$0" "$build" "$logs"
fi
for tool in Xvfb xclip /usr/libexec/at-spi-bus-launcher; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool" >&2; exit 77; }
done

mkdir -p "$logs"
out=$(mktemp -d)
source tests/e2e/xsession.sh
trap 'xsession_stop; rm -rf "$out"' EXIT

start_xvfb "$logs/atspi-xvfb.log"
setxkbmap -layout us,ru
start_window_manager "$logs/atspi-openbox.log"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$logs/atspi-bus.log" 2>&1 &
xsession_pids+=($!)
wait_for 'dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1'

long=$(head -c 20000 /dev/zero | tr '\0' 'x')
printf 'main_setting;InpComment=Сет для EURUSD;InpLong=%s;InpMarks=a\u2029b\u2028c;InpLots=0.10;' \
  "$long" >"$out/set.txt"
"$build/src/app/pellamar-convert" "$out/set.txt" >"$out/expected.set"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 start_program "$build/src/app/pellamar" \
  "$logs/atspi-pellamar.log"
# Debian's own Python, which has the AT-SPI bindings.
/usr/bin/python3 tests/e2e/atspi_test.py "$out/set.txt" "$out/expected.set" \
  "$out/written.set"
wait_for '! kill -0 "$app" 2>/dev/null'
wait "$app"
