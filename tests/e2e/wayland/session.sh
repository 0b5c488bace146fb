# SPDX-License-Identifier: GPL-3.0-or-later
# shellcheck shell=bash
# The helpers of the Wayland end-to-end checks, sourced by compositor.sh and
# by each check. A nested compositor session lives in a state folder: its
# file "env" names the session (user, runtime folder, displays, bus) and
# "pids" the process groups that compositor.sh stop ends.
#
# As root, the compositors and every Wayland client run as the
# unprivileged user pellamar-test (sway refuses to run as root, and a
# desktop user is no root either); otherwise as the calling user.

wl_test_user=pellamar-test

# shellcheck source=tests/e2e/wait_for.sh
source "$(dirname "${BASH_SOURCE[0]}")/../wait_for.sh"

# Loads the session of the state folder $1.
load_session() {
  wl_state=$1
  # shellcheck source=/dev/null
  source "$wl_state/env"
}

# The command prefix that runs a command as the session's user with the
# session's environment and nothing else, in $wl_cmd: no QT_QPA_PLATFORM,
# so that Qt picks its platform as it does on a user's desktop. It runs in
# the session's home: the source and build folders may be out of the
# user's reach, which is also why the Python helpers go to python3 on its
# standard input.
session_command() {
  wl_cmd=(
    env -i -C "$wl_home" PATH=/usr/bin:/bin LANG=C.UTF-8 HOME="$wl_home"
    XDG_RUNTIME_DIR="$wl_runtime" XDG_SESSION_TYPE=wayland
    DBUS_SESSION_BUS_ADDRESS="${wl_bus:-}"
  )
  [ -n "${wl_x_display:-}" ] && wl_cmd+=(DISPLAY="$wl_x_display")
  [ -n "${wl_wayland_display:-}" ] && wl_cmd+=(WAYLAND_DISPLAY="$wl_wayland_display")
  [ -n "${wl_swaysock:-}" ] && wl_cmd+=(SWAYSOCK="$wl_swaysock")
  [ -n "${wl_config_home:-}" ] && wl_cmd+=(XDG_CONFIG_HOME="$wl_config_home")
  [ -n "$wl_user" ] && wl_cmd=(runuser -u "$wl_user" -- "${wl_cmd[@]}")
  return 0
}

# Runs a command as the session's user; extra VAR=value words may come
# before it.
as_user() {
  session_command
  "${wl_cmd[@]}" "$@"
}

# Starts a command as the session's user in a process group of its own,
# logging to $1, and records the group for compositor.sh stop; its pid is
# in $started.
start_as_user() {
  local log=$1
  shift
  session_command
  setsid "${wl_cmd[@]}" "$@" </dev/null >"$log" 2>&1 &
  started=$!
  echo "$started" >>"$wl_state/pids"
}

# A copy of the program where the session's user may run it (the build
# folder may be in root's home), in $program.
install_program() {
  program=$wl_home/bin/pellamar
  install -D -m755 "$1" "$program"
}

# A screenshot of the whole compositor output, taken by grim from inside the
# session (wlroots compositors) and copied to $1.
grim_shot() {
  as_user grim "$wl_home/shot.png"
  cp "$wl_home/shot.png" "$1"
}

# Screenshot of the X display a compositor is nested in.
x_shot() {
  DISPLAY=$wl_x_display import -window root "$1"
}

# Puts a file's bytes on the Wayland clipboard from another program, as
# the session's user, and waits until the clipboard serves them.
put_on_clipboard() {
  as_user wl-copy <"$1" >/dev/null 2>&1
  wait_for "as_user wl-paste --no-newline | cmp -s - '$1'"
}

# Clicks at a point of the X display that the compositor is nested in:
# the compositor's pointer follows the X pointer over its window.
click_at() {
  DISPLAY=$wl_x_display xdotool mousemove "$1" "$2"
  sleep 0.1
  DISPLAY=$wl_x_display xdotool click 1
}

press_keys() {
  DISPLAY=$wl_x_display xdotool key --clearmodifiers "$@"
}

type_text() {
  DISPLAY=$wl_x_display xdotool type --clearmodifiers --delay 10 "$1"
}

# Calls a method of KWin's keyboard-layout service.
kde_layouts() {
  local method=$1
  shift
  bus_call --dest=org.kde.keyboard /Layouts "org.kde.KeyboardLayouts.$method" "$@"
}

kde_current_layout() {
  kde_layouts getLayout | awk '{print $2}'
}

# Waits up to 2 s for KWin's layout $1; $2 names the stage.
expect_kde_layout() {
  if ! wait_for "[ \"\$(kde_current_layout)\" = $1 ]" 20 2>/dev/null; then
    echo "$2: KWin's layout $(kde_current_layout), not $1" >&2
    return 1
  fi
  echo "$2: layout $1"
}

# Types a text into the focused text field of the program with pid $1,
# replacing what it holds, and checks that it arrived whole: on a loaded
# machine a key can go missing between the X server and the compositor.
# Three tries.
type_into_field() {
  local pid=$1 text=$2 held
  for _ in 1 2 3; do
    press_keys End shift+Home
    type_text "$text"
    held=$(atspi_query focused "$pid") || true
    [ "$held" = "$text" ] && return 0
    echo "typed '$text', the field holds '$held'; once more" >&2
  done
  return 1
}

# Asks the session bus; the answer goes to stdout, without its type.
bus_call() {
  as_user dbus-send --session --print-reply=literal "$@"
}

# Turns on the accessibility bus, as a screen reader does; Qt looks for it
# when it starts.
enable_accessibility() {
  as_user dbus-send --session --print-reply=literal --dest=org.a11y.Bus \
    /org/a11y/bus org.freedesktop.DBus.Properties.Set \
    string:org.a11y.Status string:IsEnabled variant:boolean:true >/dev/null
}

# Asks the accessibility bus about the program (atspi_query.py).
atspi_query() {
  as_user /usr/bin/python3 - "$@" <"$wl_tests/atspi_query.py"
}

# After a failed check, the logs of the session's programs, to tell why.
show_logs() {
  local log
  for log in "$wl_state"/*.log; do
    [ -s "$log" ] || continue
    echo "--- ${log##*/}, last lines" >&2
    tail -n 20 "$log" >&2
  done
}

wl_tests=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
