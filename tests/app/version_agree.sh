#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The project's version and release date, as CMake has them, against every
# place that shows them: both programs' --version, the metainfo's newest
# release, CHANGELOG.md's newest section and the package's version.
# Usage: version_agree.sh VERSION DATE SOURCE-DIR CPACK-CONFIG CONVERT [PELLAMAR]
set -euo pipefail
version=$1 date=$2 source=$3 cpack=$4 convert=$5 desktop=${6:-}
failed=0

agree() {
  local what=$1 got=$2 expected=$3
  if [ "$got" = "$expected" ]; then
    echo "ok: $what: $got"
  else
    echo "FAIL: $what is '$got', not '$expected'" >&2
    failed=1
  fi
}

agree "pellamar-convert --version" "$("$convert" --version)" "pellamar-convert $version"
if [ -n "$desktop" ]; then
  agree "pellamar --version" "$(env -u DISPLAY -u WAYLAND_DISPLAY "$desktop" --version)" \
    "pellamar $version"
fi

# AppStream lists the releases newest first.
release=$(grep -o -m1 '<release [^>]*>' "$source/resources/io.github.pellamar.Pellamar.metainfo.xml")
agree "metainfo's newest release" "$release" "<release version=\"$version\" date=\"$date\">"

agree "CHANGELOG.md's newest section" "$(grep -m1 '^## ' "$source/CHANGELOG.md")" \
  "## $version — $date"

agree "package version" "$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$cpack")" \
  "$version"
exit "$failed"
