#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program native on real Wayland compositors, sway and KWin nested in
# Xvfb and KWin headless: the CTest tests of label "wayland", with their
# fixtures (tests/e2e/wayland/CMakeLists.txt). Screenshots go to the
# screenshot folder.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${PELLAMAR_BUILD_DIR:-build/ci}
scripts/deps
ctest --test-dir "$build" -L wayland --output-on-failure
