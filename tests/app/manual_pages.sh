#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built manual pages: groff formats them without a warning, and each
# names every option that its program's --help lists.
# Usage: manual_pages.sh PACKAGING-BUILD-DIR CONVERT [PELLAMAR]
set -euo pipefail
pages=$1 convert=$2 desktop=${3:-}
failed=0

check_page() {
  local page=$1 help=$2 warnings
  warnings=$(groff -man -K utf8 -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "FAIL: groff on ${page##*/}: $warnings" >&2
    failed=1
  fi
  # The page as a reader sees it, options in plain ASCII.
  local text
  text=$(groff -man -K utf8 -Tascii -P -cbou "$page" 2>/dev/null)
  local option
  for option in $(grep -o -E -e '--?[a-zA-Z][a-zA-Z-]*' <<<"$help" | sort -u); do
    if ! grep -q -F -e "$option" <<<"$text"; then
      echo "FAIL: ${page##*/} does not name $option" >&2
      failed=1
    fi
  done
  echo "checked ${page##*/}"
}

check_page "$pages/pellamar-convert.1" "$("$convert" --help | grep -E '^ +-')"
if [ -n "$desktop" ]; then
  check_page "$pages/pellamar.1" "$(env -u DISPLAY -u WAYLAND_DISPLAY "$desktop" --help | grep -E '^ +-')"
fi
exit "$failed"
