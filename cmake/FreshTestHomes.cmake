# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DROOT=<folder> -DNAMES=<file> -P FreshTestHomes.cmake: empties ROOT
# and makes in it one home, with its XDG folders, for each line of NAMES.
file(REMOVE_RECURSE ${ROOT})
file(STRINGS ${NAMES} names)
foreach(name IN LISTS names)
  set(home ${ROOT}/${name})
  file(MAKE_DIRECTORY ${home}/.config ${home}/.cache ${home}/.local/share
    ${home}/.local/state ${home}/.runtime)
  # Qt takes a runtime folder only when no one else may enter it.
  file(CHMOD ${home}/.runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endforeach()
