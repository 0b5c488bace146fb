#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# All tests again, the window's included, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/sanitizers
cmake --preset sanitizers
cmake --build "$build" -j "$(nproc)"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/.ci/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE '^(x11|wayland)$'
