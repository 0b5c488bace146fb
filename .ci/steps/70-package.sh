#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package as a user meets it: built by scripts/package, checked
# by lintian, installed with apt-get, then used from its installed files
# only (manual pages, desktop files, the converter, --version without a
# display, the window started from its desktop entry), and removed without
# leaving a file behind.
set -euo pipefail
cd "$(dirname "$0")/../.."
export DEBIAN_FRONTEND=noninteractive
scripts/deps test lintian man-db

build=${PELLAMAR_BUILD_DIR:-build/ci}
shots=$build/screenshots
mkdir -p "$shots"
desktop_id=io.github.pellamar.Pellamar

echo "--- scripts/package"
deb=$(scripts/package | tail -n 1)
echo "$deb"
version=$("$build/src/app/pellamar-convert" --version | cut -d' ' -f2)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  { echo "package version $(dpkg-deb -f "$deb" Version), not $version" >&2; exit 1; }

echo "--- lintian"
# Informational and pedantic tags are shown; packaging/debian.cmake
# explains each one that stays.
lintian --fail-on error,warning --display-info --pedantic "$deb"

echo "--- apt-get install"
if dpkg-query -W -f='${Status}' pellamar 2>/dev/null | grep -q 'install ok installed'; then
  apt-get remove -y -q pellamar
fi
apt-get install -y -q "$deb" || { apt-get update -q && apt-get install -y -q "$deb"; }
mapfile -t installed < <(dpkg -L pellamar)

echo "--- the installed files"
# Everything below runs the installed programs and reads the installed
# files, never the build tree's (but for the converter's comparison).
for page in pellamar pellamar-convert; do
  path=$(man -w "$page")
  [[ $path == /usr/share/man/man1/$page.1.gz ]] || { echo "man -w $page: $path" >&2; exit 1; }
  echo "man -w $page: $path"
done
desktop_file=/usr/share/applications/$desktop_id.desktop
desktop-file-validate "$desktop_file"
appstreamcli validate --no-net "/usr/share/metainfo/$desktop_id.metainfo.xml"
icon=$(sed -n 's/^Icon=//p' "$desktop_file")
[ -f "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || { echo "no icon $icon" >&2; exit 1; }
[ -f /usr/share/bash-completion/completions/pellamar-convert ]

[ "$(command -v pellamar-convert)" = /usr/bin/pellamar-convert ]
out=$(mktemp -d)
/usr/bin/pellamar-convert -o "$out/installed.set" samples/example.txt
"$build/src/app/pellamar-convert" -o "$out/built.set" samples/example.txt
cmp "$out/installed.set" "$out/built.set"
echo "the installed converter writes the sample set as the build tree's does"
rm -rf "$out"

answer=$(env -u DISPLAY -u WAYLAND_DISPLAY /usr/bin/pellamar --version)
[ "$answer" = "pellamar $version" ] || { echo "pellamar --version: $answer" >&2; exit 1; }
echo "without a display: $answer"

echo "--- the window, started from its desktop entry"
(
  source tests/e2e/xsession.sh
  start_xvfb "$shots/package-xvfb.log"
  start_window_manager "$shots/package-openbox.log"
  # The Exec line without its field codes (%f, %U...), as a launcher runs it.
  read -r -a command < <(sed -n 's/^Exec=//p' "$desktop_file" | sed 's/ %[a-zA-Z]//g')
  echo "Exec: ${command[*]} (${command[0]} is $(command -v "${command[0]}"))"
  "${command[@]}" >"$shots/package-pellamar.log" 2>&1 &
  app=$!
  xsession_pids+=("$app")
  wait_for 'win=$(find_window "^Pellamar\$"); [ -n "$win" ]'
  [ "$(readlink "/proc/$app/exe")" = /usr/bin/pellamar ]
  echo "window \"$(xdotool getwindowname "$win")\" shown by /usr/bin/pellamar"
  # For the record: the Qt plugins it loaded, which dpkg-shlibdeps cannot
  # see, and the packages that hold them.
  grep -o '/[^ ]*/qt6/plugins/[^ ]*\.so' "/proc/$app/maps" | sort -u | while read -r plugin; do
    echo "loaded ${plugin#*/plugins/} from $(dpkg -S "$plugin" | cut -d: -f1)"
  done
  wmctrl -i -c "$win"
  wait_for '! kill -0 "$app" 2>/dev/null'
  wait "$app"
)

echo "--- apt-get remove"
apt-get remove -y -q pellamar
left=()
for path in "${installed[@]}"; do
  # A folder stays when another package owns it too.
  if [ -d "$path" ] && ! dpkg -S "$path" >/dev/null 2>&1; then
    left+=("$path")
  elif [ -e "$path" ] && [ ! -d "$path" ]; then
    left+=("$path")
  fi
done
if [ ${#left[@]} -gt 0 ]; then
  echo "FAIL: left behind after removal: ${left[*]}" >&2
  exit 1
fi
echo "package checks passed: ${#installed[@]} paths installed, none left"
