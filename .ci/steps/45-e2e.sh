#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The paste and write commands under a real X server: the end-to-end tests
# of label x11, in the CTest fixture's Xvfb: the whole road with the mouse
# (paste_and_write.sh), with the keyboard alone (keyboard_only.sh) and over
# the accessibility bus (atspi.sh); then the editor bench's figures, which
# never fail the step: the machine is shared. The clipboard against real
# owners runs in 40-window.sh with the other real-display tests.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${PELLAMAR_BUILD_DIR:-build/ci}
shots=$build/screenshots
mkdir -p "$shots"

echo "--- paste and write, end to end: mouse, keyboard, screen reader"
ctest --test-dir "$build" -L x11 -R '^e2e[.]' --output-on-failure

echo "--- editor bench"
bench=build/bench-editor
cmake --preset bench-editor >/dev/null
cmake --build "$bench" -j "$(nproc)" --target editor_bench
runtime=$(mktemp -d)
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime "$bench/bench/editor_bench" 3
rm -rf "$runtime"
