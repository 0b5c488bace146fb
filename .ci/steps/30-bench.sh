#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints the speed figures (never fails on them: the machine is shared).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/bench
cmake --preset bench
cmake --build "$build" -j "$(nproc)" --target setconv_bench convert_bench
"$build/bench/setconv_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
"$build/bench/convert_bench" 10
