# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, made by CPack from what `cmake --install` installs:
# scripts/package configures the build (preset "package", Debian's
# hardening flags) and runs this.
#
# Lintian, even with --pedantic --display-info, reports no tag on the
# package; .ci/steps/70-package.sh fails on an error or a warning. A tag of
# lower severity that is kept gets its reason here. (The strip of
# packaging/debian-strip is what spares the info tag
# binary-has-unneeded-section.)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellamar)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${PELLAMAR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PELLAMAR_MAINTAINER}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

# dpkg-shlibdeps finds the libraries the programs link. What Qt loads at
# run time it cannot see: the platform plugins for X11 (in libqt6gui6, which
# it finds) and for Wayland (qt6-wayland). The window's pictures and icon
# are rendered by the linked Qt Svg, so no image plugin is needed.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "turns an EA set copied to the clipboard into a set file")
# CPack puts the summary in front and formats the lines for the control
# file.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Pellamar takes an EA set copied to the clipboard, one text of
semicolon-separated fields that begins with main_setting, and shows it one
field per line in an editor. There the lines can be read and changed before
the non-blank ones are written to a set file, each followed by CR LF.

The package also holds pellamar-convert, which does the same job from a
file or a pipe, without a window.")

include(CPack)
