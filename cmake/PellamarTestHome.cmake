# SPDX-License-Identifier: GPL-3.0-or-later
# Every test runs with a home of its own under the build tree, made fresh
# before the tests run, so that no test reads or writes the settings of the
# user who runs it (Qt's file dialog keeps its last folder in
# $XDG_CONFIG_HOME/QtProject.conf, for one).

set(PELLAMAR_TEST_HOMES ${PROJECT_BINARY_DIR}/test-homes)
set(pellamar_test_home_names_file ${PROJECT_BINARY_DIR}/test-homes.list)

# Sets `out` to the CTest environment of the home called `name`: HOME and
# the XDG folders inside it, the runtime folder too (Qt would otherwise make
# one in the temporary folder). The fixture pellamar_test_homes makes it.
function(pellamar_test_home_environment name out)
  set(home ${PELLAMAR_TEST_HOMES}/${name})
  set(${out}
    HOME=${home}
    XDG_CONFIG_HOME=${home}/.config
    XDG_CACHE_HOME=${home}/.cache
    XDG_DATA_HOME=${home}/.local/share
    XDG_STATE_HOME=${home}/.local/state
    XDG_RUNTIME_DIR=${home}/.runtime
    PARENT_SCOPE)
  set_property(GLOBAL APPEND PROPERTY pellamar_test_home_names ${name})
endfunction()

# Gives the tests that gtest_discover_tests finds in `target` one home,
# once pellamar_isolate_test_homes() runs in the same directory.
function(pellamar_isolate_discovered_test_homes target)
  set_property(DIRECTORY APPEND PROPERTY pellamar_discovered_test_targets ${target})
endfunction()

# Gives every test added so far in the calling directory its own home, and
# the discovered tests of each target named to
# pellamar_isolate_discovered_test_homes() the target's home.
function(pellamar_isolate_test_homes)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    pellamar_test_home_environment(${test} environment)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT ${environment})
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED pellamar_test_homes)
  endforeach()

  # Discovered tests exist only when CTest runs: a script that CTest reads
  # after the discovery's own sets their properties there. (Their
  # PROPERTIES option cannot carry a list such as this environment.)
  get_property(targets DIRECTORY PROPERTY pellamar_discovered_test_targets)
  if(NOT targets)
    return()
  endif()
  set(script "")
  foreach(target IN LISTS targets)
    pellamar_test_home_environment(${target} environment)
    string(APPEND script
      "foreach(test IN LISTS ${target}_TESTS)\n"
      "  set_tests_properties(\"\${test}\" PROPERTIES\n"
      "    ENVIRONMENT \"${environment}\" FIXTURES_REQUIRED pellamar_test_homes)\n"
      "endforeach()\n")
  endforeach()
  set(file ${CMAKE_CURRENT_BINARY_DIR}/pellamar_test_homes.cmake)
  file(CONFIGURE OUTPUT ${file} CONTENT "${script}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# The fixture removes the homes of the last run and makes each one anew, so
# that every run starts from empty homes.
add_test(NAME test_homes.fresh
  COMMAND ${CMAKE_COMMAND} -DROOT=${PELLAMAR_TEST_HOMES}
          -DNAMES=${pellamar_test_home_names_file}
          -P ${CMAKE_CURRENT_LIST_DIR}/FreshTestHomes.cmake)
set_tests_properties(test_homes.fresh PROPERTIES FIXTURES_SETUP pellamar_test_homes)

# The names are known only once every directory has added its tests.
function(pellamar_write_test_home_names)
  get_property(names GLOBAL PROPERTY pellamar_test_home_names)
  list(REMOVE_DUPLICATES names)
  list(JOIN names "\n" text)
  file(CONFIGURE OUTPUT ${pellamar_test_home_names_file} CONTENT "${text}\n" @ONLY)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL pellamar_write_test_home_names)
