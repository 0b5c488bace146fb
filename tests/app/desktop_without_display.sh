#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The desktop program without a display: --help and --version answer and
# exit 0; a start without any display, or with a display where no server
# answers, ends with one line on standard error and status 1, not Qt's
# abort. Usage: desktop_without_display.sh PELLAMAR
set -uo pipefail
pellamar=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0

fail() {
  echo "FAIL: $*" >&2
  failed=1
}

# Runs pellamar with the given environment changes and arguments; the
# status is in $status, the output in $out/stdout and $out/stderr.
run() {
  local -a environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${environment[@]}" \
    timeout 20 "$pellamar" "$@" >"$out/stdout" 2>"$out/stderr"
  status=$?
}

for option in --help --version; do
  run -- "$option"
  [ "$status" -eq 0 ] || fail "$option: status $status"
  [ -s "$out/stdout" ] || fail "$option: printed nothing"
  [ -s "$out/stderr" ] && fail "$option: wrote to standard error: $(cat "$out/stderr")"
done
run -- --help
grep -q -e '--version' "$out/stdout" || fail "--help does not name --version"

check_refused() {
  local case=$1 expected=$2
  [ "$status" -eq 1 ] || fail "$case: status $status, not 1"
  local lines
  lines=$(wc -l <"$out/stderr")
  [ "$lines" -eq 1 ] || fail "$case: $lines lines on standard error: $(cat "$out/stderr")"
  grep -q -- "$expected" "$out/stderr" ||
    fail "$case: standard error '$(cat "$out/stderr")' does not say '$expected'"
  echo "$case: $(cat "$out/stderr")"
}

run -- --some-argument
check_refused "no display at all" "neither DISPLAY nor WAYLAND_DISPLAY is set"

# A display number no server listens on (X11 uses at most a few hundred).
run DISPLAY=:32123 -- 
check_refused "a display without a server" "DISPLAY=:32123"

exit "$failed"
