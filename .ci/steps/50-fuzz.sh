#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang and runs each for a bounded time
# from the checked-in seeds. A crash, a sanitizer report, a leak, a hang or a
# broken property fails the step; the input that did it is printed.
# PELLAMAR_FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
scripts/deps clang-14 libclang-rt-14-dev

seconds=${PELLAMAR_FUZZ_SECONDS:-60}
targets=(fuzz_set_text fuzz_convert)
build=build/fuzz
mkdir -p "$build"
cmake --preset fuzzing >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

report_finding() {
  local target=$1 work=$2
  echo "FAIL: $target found a fault; the end of its log:"
  tail -n 80 "$work/log"
  for input in "$work"/artifacts/*; do
    [ -e "$input" ] || continue
    echo "--- input ${input##*/} (reproduce: $build/tests/fuzz/$target FILE), base64:"
    base64 -w 76 "$input"
  done
}

for target in "${targets[@]}"; do
  # libFuzzer adds what it learns to the first folder; the checked-in seeds
  # stay untouched as the second.
  work=$build/run/$target
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/artifacts"
  if ! "$build/tests/fuzz/$target" "$work/corpus" "tests/fuzz/corpus/$target" \
      -max_total_time="$seconds" -max_len=8192 -timeout=10 \
      -rss_limit_mb=4096 -dict=tests/fuzz/set.dict -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" >"$work/log" 2>&1; then
    report_finding "$target" "$work"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log")
  echo "$target: ${runs:-?} executions in ${seconds} s, no finding"
done
