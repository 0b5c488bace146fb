#!/usr/bin/env bash
# Prints the speed figures (never fails on them: the machine is shared).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DPELLAMAR_BUILD_SHELL=OFF -DPELLAMAR_BUILD_BENCH=ON
cmake --build "$build" -j "$(nproc)" --target setconv_bench convert_bench
"$build/bench/setconv_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true
"$build/bench/convert_bench" 10
