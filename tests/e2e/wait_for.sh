# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# Sourced by the end-to-end helpers of X11 and Wayland alike.

# Waits up to 10 s (or $2 tenths of a second) for a shell condition.
wait_for() {
  local tries=${2:-100}
  for _ in $(seq "$tries"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  echo "timed out waiting for: $1" >&2
  return 1
}
