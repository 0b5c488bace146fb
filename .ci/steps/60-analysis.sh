#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Static analysis of src/: clang-tidy with the checked-in .clang-tidy, then
# cppcheck. Any finding of either fails the step.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
scripts/deps clang-14 clang-tidy-14 cppcheck

# clang-tidy needs the compile commands, and Qt's headers and the moc and
# uic output as the build sees them. The build uses clang so that the
# recorded flags are ones clang-tidy understands.
build=build/analysis
mkdir -p "$build"
cmake --preset analysis >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
mapfile -t generated < <(cmake --build "$build" --target help |
  sed -n 's/^\.\.\. \([A-Za-z0-9_.-]*_autogen\)$/\1/p')
if [ ${#generated[@]} -gt 0 ]; then
  cmake --build "$build" -j "$(nproc)" --target "${generated[@]}"
fi

failed=0
reports=$build/reports
rm -rf "$reports"
mkdir -p "$reports"

echo "--- clang-tidy"
# Every translation unit of src/ that the build compiles. A header's finding
# shows in each unit that includes it, so the findings are listed once each
# at the end.
mapfile -t units < <(python3 - "$build/compile_commands.json" "$root/src/" <<'PY'
import json, sys
for entry in json.load(open(sys.argv[1])):
    if entry["file"].startswith(sys.argv[2]):
        print(entry["file"])
PY
)
printf '%s\0' "${units[@]}" | xargs -0 -P "$(nproc)" -I{} sh -c '
  report="$2/$(echo "$3" | tr / _).log"
  clang-tidy-14 --quiet -p "$1" --header-filter="^$4/src/" "$3" >"$report" 2>&1 ||
    { echo "$3" >>"$report.failed"; exit 1; }' _ "$build" "$reports" {} "$root" ||
  failed=1
if [ "$failed" -eq 0 ]; then
  echo "clang-tidy: ${#units[@]} files, no finding"
else
  # A unit that failed without a diagnostic line (a crash, a missing header)
  # is shown whole.
  cat "$reports"/*.log | grep -E '^[^ ].*: (error|warning): ' | sed "s|^$root/||" |
    sort -u || cat "$reports"/*.log
fi

echo "--- cppcheck"
# Our include folders as the build records them; Qt's stay out, as cppcheck
# would otherwise analyse all of Qt's headers too: --library=qt tells it
# what Qt's macros mean instead.
mapfile -t includes < <(python3 - "$build/compile_commands.json" "$root/src/" <<'PY'
import json, shlex, sys
dirs = set()
for entry in json.load(open(sys.argv[1])):
    args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    for i, arg in enumerate(args):
        path = args[i + 1] if arg in ("-I", "-isystem") else arg[2:] if arg.startswith("-I") else None
        if path and path.startswith(sys.argv[2]):
            dirs.add(path)
for d in sorted(dirs):
    print("-I" + d)
PY
)
if cppcheck --quiet --error-exitcode=1 --inline-suppr \
    --std=c++20 --language=c++ --library=qt \
    --enable=warning,style,performance,portability \
    --suppress=missingIncludeSystem \
    --template='{file}:{line}:{column}: {severity}: {message} [{id}]' \
    "${includes[@]}" src 2>&1 | sed "s|^$root/||"; [ "${PIPESTATUS[0]}" -eq 0 ]; then
  echo "cppcheck: src/, no finding"
else
  failed=1
fi

if [ "$failed" -ne 0 ]; then
  echo "FAIL: static analysis found the faults listed above"
  exit 1
fi
echo "analysis: clang-tidy and cppcheck found nothing in src/"
