#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts a Wayland compositor, or stops it again: the set-up and clean-up
# of the CTest fixtures wayland.sway, wayland.kwin and wayland.kwin-virtual.
# The compositor's keyboard has the layouts us,ru. sway and kwin are nested
# in a private Xvfb, whose display is the session's DISPLAY: their pointer
# and keyboard follow xdotool there. kwin-virtual is KWin headless, with no
# pointer at all. See session.sh for the state folder.
#
# Usage: compositor.sh start sway|kwin|kwin-virtual STATE_DIR
#        compositor.sh stop STATE_DIR
set -euo pipefail
source "$(dirname "$0")/session.sh"

new_session() {
  wl_state=$1
  rm -rf "$wl_state"
  mkdir -p "$wl_state"
  : >"$wl_state/pids"
  wl_user=
  if [ "$(id -u)" -eq 0 ]; then
    wl_user=$wl_test_user
    id "$wl_user" >/dev/null 2>&1 ||
      useradd --system --create-home --shell /usr/sbin/nologin "$wl_user"
  fi
  # Under /tmp: the build folder may be out of the test user's reach.
  wl_home=$(mktemp -d /tmp/pellamar-wayland.XXXXXX)
  chmod 0755 "$wl_home"
  wl_runtime=$wl_home/runtime
  mkdir -m 0700 "$wl_runtime"
  echo "$wl_home" >"$wl_state/home"
  [ -z "$wl_user" ] || chown -R "$wl_user:" "$wl_home"
}

save_session() {
  local name
  for name in wl_user wl_home wl_runtime wl_x_display wl_bus \
      wl_wayland_display wl_swaysock wl_config_home; do
    printf '%s=%q\n' "$name" "${!name:-}"
  done >"$wl_state/env"
}

# Xvfb with a 1280 by 800 screen; -displayfd picks a free display.
start_xvfb() {
  local number=$wl_state/display
  setsid Xvfb -noreset -screen 0 1280x800x24 -displayfd 4 4>"$number" \
    </dev/null >"$wl_state/xvfb.log" 2>&1 &
  echo $! >>"$wl_state/pids"
  wait_for '[ -s "$number" ]'
  wl_x_display=":$(head -n1 "$number")"
}

# Runs the compositor inside its own session bus, whose address it writes
# to $wl_home/bus first, then waits for its Wayland socket.
start_compositor() {
  local log=$1
  shift
  start_as_user "$log" dbus-run-session -- \
    sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$0"; exec "$@"' \
    "$wl_home/bus" "$@"
  wait_for '[ -s "$wl_home/bus" ]'
  wl_bus=$(cat "$wl_home/bus")
  wait_for 'compgen -G "$wl_runtime/wayland-*[0-9]" >/dev/null' 200
  local socket
  socket=$(compgen -G "$wl_runtime/wayland-*[0-9]" | head -n1)
  wl_wayland_display=${socket##*/}
}

start_sway() {
  local config=$wl_home/sway.conf
  cat >"$config" <<'EOF'
xwayland disable
input type:keyboard xkb_layout us,ru
output * resolution 1280x800
# The pointer moves to click buttons; the focus moves only when a check
# moves it.
focus_follows_mouse no
mouse_warping none
# The other window of the focus check floats, and leaves the program its
# place.
for_window [app_id="^pellamar-test-other$"] floating enable
EOF
  chmod 0644 "$config"
  start_compositor "$wl_state/sway.log" env WLR_BACKENDS=x11 WLR_RENDERER=pixman \
    WLR_LIBINPUT_NO_DEVICES=1 sway -c "$config"
  wait_for 'compgen -G "$wl_runtime/sway-ipc.*.sock" >/dev/null'
  wl_swaysock=$(compgen -G "$wl_runtime/sway-ipc.*.sock" | head -n1)
  wait_for 'as_user swaymsg -t get_outputs >/dev/null 2>&1'
}

# KWin with its own kxkbrc, on the backend given by the arguments.
start_kwin_on() {
  wl_config_home=$wl_home/config
  mkdir -p "$wl_config_home"
  cat >"$wl_config_home/kxkbrc" <<'EOF'
[Layout]
LayoutList=us,ru
Use=true
EOF
  # The packaged binary carries a file capability that these machines do
  # not permit; a plain copy runs.
  install -D -m755 /usr/bin/kwin_wayland "$wl_home/bin/kwin_wayland"
  [ -z "$wl_user" ] || chown -R "$wl_user:" "$wl_home/config" "$wl_home/bin"
  start_compositor "$wl_state/kwin.log" env KWIN_COMPOSE=Q \
    "$wl_home/bin/kwin_wayland" "$@" \
    --width 1280 --height 800 --no-lockscreen --no-global-shortcuts
  wait_for 'bus_call --dest=org.kde.keyboard /Layouts \
    org.kde.KeyboardLayouts.getLayout >/dev/null 2>&1' 200
}

start_kwin() {
  start_xvfb
  start_kwin_on --x11-display "$wl_x_display"
}

start_kwin_virtual() {
  wl_x_display=
  start_kwin_on --virtual
}

start_sway_nested() {
  start_xvfb
  start_sway
}

start() {
  local compositor=$1
  new_session "$2"
  case $compositor in
    sway) start_sway_nested ;;
    kwin) start_kwin ;;
    kwin-virtual) start_kwin_virtual ;;
    *) echo "no compositor $compositor" >&2; return 2 ;;
  esac
  save_session
  echo "$compositor on Wayland display $wl_wayland_display${wl_x_display:+, nested in X display $wl_x_display}"
}

stop() {
  local state=$1 pid
  [ -d "$state" ] || return 0
  while read -r pid; do
    kill -- "-$pid" 2>/dev/null || true
  done < <(tac "$state/pids")
  if [ -s "$state/home" ]; then rm -rf "$(cat "$state/home")"; fi
  rm -f "$state/pids" "$state/home"
}

case ${1:-} in
  start) [ $# -eq 3 ] && start "$2" "$3" ;;
  stop) [ $# -eq 2 ] && stop "$2" ;;
  *) echo "usage: $0 start sway|kwin|kwin-virtual STATE_DIR | stop STATE_DIR" >&2; exit 2 ;;
esac
