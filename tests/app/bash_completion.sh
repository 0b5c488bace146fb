#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of pellamar-convert, as bash calls it: options after
# a "-", files for INPUT and after -o / --output=.
# Usage: bash_completion.sh COMPLETION-FILE SAMPLES-DIR
set -uo pipefail
source "$1"
cd "$2/.." || exit 1
failed=0

# Completes the words of a command line whose last word is being typed,
# split as bash splits it (at "=" too).
complete_line() {
  read -r -a COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _pellamar_convert 2>/dev/null
}

expect() {
  local line=$1 expected=$2 got
  complete_line "$line"
  got="${COMPREPLY[*]}"
  if [ "$got" = "$expected" ]; then
    echo "ok: '$line' -> '$got'"
  else
    echo "FAIL: '$line' completes to '$got', not '$expected'" >&2
    failed=1
  fi
}

expect "pellamar-convert --ou" "--output="
expect "pellamar-convert --v" "--version"
expect "pellamar-convert -" "-o --output= -h --help -V --version"
expect "pellamar-convert samples/exa" "samples/example.txt"
expect "pellamar-convert -o samples/exa" "samples/example.txt"
expect "pellamar-convert --output = samples/exa" "samples/example.txt"
expect "pellamar-convert --version " ""
exit "$failed"
