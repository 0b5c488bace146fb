#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tests leave the home of whoever runs them alone: the suite of the
# first build runs again with a fresh, empty HOME and temporary folder, and
# nothing may appear in either (each test has a home of its own in the
# build tree).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${PELLAMAR_BUILD_DIR:-build/ci}
home=$(mktemp -d)
tmp=$(mktemp -d)
trap 'rm -rf "$home" "$tmp"' EXIT
env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
  -u XDG_RUNTIME_DIR HOME="$home" TMPDIR="$tmp" \
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)" -LE wayland

left=$(find "$home" "$tmp" -mindepth 1 | sed -e "s|^$home|\$HOME|" -e "s|^$tmp|\$TMPDIR|")
if [ -n "$left" ]; then
  echo "FAIL: the tests left files outside their own homes:" >&2
  echo "$left" >&2
  exit 1
fi
echo "test homes: nothing appeared in HOME or TMPDIR"
