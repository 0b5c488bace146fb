#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in the session that a CTest fixture started (see
# tests/e2e/fixture_xvfb.sh), whose variables are in ENV_FILE. The desktop
# the tests were started from stays out of it: its display, its compositor
# and its session bus, where a layout switch would reach the user's own
# keyboard.
#
# Usage: tests/e2e/with_session.sh ENV_FILE command [argument...]
set -euo pipefail

envfile=$1
shift
[ -f "$envfile" ] || { echo "no session: $envfile is missing" >&2; exit 1; }
unset DISPLAY WAYLAND_DISPLAY SWAYSOCK I3SOCK DBUS_SESSION_BUS_ADDRESS \
  XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
set -a
# shellcheck disable=SC1090
source "$envfile"
set +a
export PELLAMAR_TEST_SESSION=$envfile
exec "$@"
