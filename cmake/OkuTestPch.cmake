# The test programs share one precompiled header: the test framework and the standard
# headers most of them include. Reading those headers was about half of a test's
# compile time (each test program is a single source that includes them again).
# A target whose compile options differ from the tests' (the heap test built without
# the sanitizers, the fuzz targets) compiles as before: a header precompiled with
# other options would not be taken. The sanitizer build only: an optimised build
# checks the warnings each source gives as the main job compiles it, and with the
# header precompiled GCC 12 inlined a string concatenation of a test otherwise and
# warned of bounds it does not pass.

# Every target defined in dir and below it.
function(oku_targets_below dir out)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_sub IN LISTS _subdirs)
    oku_targets_below(${_sub} _below)
    list(APPEND _targets ${_below})
  endforeach()
  set(${out} ${_targets} PARENT_SCOPE)
endfunction()

function(oku_share_test_pch)
  set(_anchor ${CMAKE_BINARY_DIR}/okutestpch.cpp)
  file(CONFIGURE OUTPUT ${_anchor} CONTENT "// The tests' shared precompiled header is made with this target.\n")
  add_library(okutestpch OBJECT ${_anchor})
  target_link_libraries(okutestpch PRIVATE GTest::gtest)
  target_precompile_headers(okutestpch PRIVATE
    <gtest/gtest.h> <algorithm> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
    <fstream> <functional> <map> <memory> <set> <sstream> <string> <thread> <vector>)
  get_target_property(_options okutestpch COMPILE_OPTIONS)
  oku_targets_below(${CMAKE_SOURCE_DIR} _targets)
  foreach(_target IN LISTS _targets)
    get_target_property(_type ${_target} TYPE)
    if(NOT _type STREQUAL "EXECUTABLE")
      continue()
    endif()
    get_target_property(_libs ${_target} LINK_LIBRARIES)
    get_target_property(_own ${_target} COMPILE_OPTIONS)
    if("GTest::gtest" IN_LIST _libs AND "${_own}" STREQUAL "${_options}")
      target_precompile_headers(${_target} REUSE_FROM okutestpch)
    endif()
  endforeach()
endfunction()
