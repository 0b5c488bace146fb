#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Hostile and huge clipboard texts through the window: each step's time and
# the peak memory (bench/paste_stress). Fails only if a case does not run
# to its end; the figures themselves never fail the step: the machine is
# shared.
set -euo pipefail
cd "$(dirname "$0")/../.."

# The editor bench's build of the step before, if it is there.
bench=build/bench-editor
cmake --preset bench-editor >/dev/null
cmake --build "$bench" -j "$(nproc)" --target paste_stress
runtime=$(mktemp -d)
QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$runtime "$bench/bench/paste_stress"
rm -rf "$runtime"
