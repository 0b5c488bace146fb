#!/usr/bin/env bash
# The paste and write commands under a real X server: the clipboard against
# real owners (another program, this one, none, a silent one), then the
# whole road end to end (tests/e2e/paste_and_write.sh), with the keyboard
# alone (keyboard_only.sh) and over the accessibility bus (atspi.sh), then
# the editor bench's figures, which never fail the step: the machine is
# shared.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${PELLAMAR_BUILD_DIR:-build/ci}
shots=$build/screenshots
mkdir -p "$shots"

echo "--- the clipboard against real owners"
(
  source tests/e2e/xsession.sh
  start_xvfb "$shots/clipboard-xvfb.log"
  "$build/tests/shell/tst_x11_clipboard"
)

echo "--- paste and write, end to end"
tests/e2e/paste_and_write.sh "$build" "$shots"

echo "--- the keyboard alone, in the Russian layout"
tests/e2e/keyboard_only.sh "$build" "$shots"

echo "--- a screen reader's road, over AT-SPI"
tests/e2e/atspi.sh "$build" "$shots"

echo "--- editor bench"
bench=build/bench-editor
cmake -S . -B "$bench" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DPELLAMAR_BUILD_BENCH=ON >/dev/null
cmake --build "$bench" -j "$(nproc)" --target editor_bench
runtime=$(mktemp -d)
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime "$bench/bench/editor_bench" 3
rm -rf "$runtime"
