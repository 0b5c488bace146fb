#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The converter's peak memory on 2 GiB inputs made on the fly into a pipe:
# one single field, and ordinary fields, each with -o FILE and to standard
# output. Fails only if a run fails; the figures are printed (the writes
# killed at random moments, and the memory bound on a long field, are
# CTest tests that scripts/test ran already).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
  -DPELLAMAR_BUILD_SHELL=OFF -DPELLAMAR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target convert_bench
"$build/bench/convert_bench" --memory "${PELLAMAR_MEMORY_GIB:-2}"
