# One test program per module: <area>/tests/<module>_test.cpp, linked with the
# common library and the recording program hooks; every case runs in its own
# process (gtest_discover_tests), labelled with the area. Libraries given after the
# label (an area's own library, e.g. okudaemon) are linked ahead of the common one.
# OKU_TEST_ENVIRONMENT, when set by the caller, is the tests' environment (a list of
# NAME=value).
function(oku_area_tests area label)
  # An area whose library defines the report hooks itself sets OKU_TEST_HOOKS to
  # okutestexithooks.
  if(NOT OKU_TEST_HOOKS)
    set(OKU_TEST_HOOKS okutesthooks)
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${area}/tests/*_test.cpp)
  foreach(t IN LISTS _tests)
    get_filename_component(name ${t} NAME_WE)
    set(target ${area}_${name})
    add_executable(${target} ${t})
    # The hooks go in whole (okutesthooks is an object library): in C++20 every library
    # object carries its own weak copies of std::string members, so gtest can pull a
    # library object in late, and that object may need pspace.
    target_link_libraries(${target} PRIVATE ${ARGN} okucommon ${OKU_TEST_HOOKS} GTest::gtest GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      OKU_SOURCE_DIR="${CMAKE_SOURCE_DIR}" OKU_BINARY_DIR="${CMAKE_BINARY_DIR}")
    # A program whose cases run long sets OKU_TIMEOUT_<target> (seconds): it replaces
    # the test job's default time-out for them.
    set(_timeout)
    if(DEFINED OKU_TIMEOUT_${target})
      set(_timeout TIMEOUT ${OKU_TIMEOUT_${target}})
    endif()
    if(OKU_TEST_ENVIRONMENT)
      gtest_discover_tests(${target} PROPERTIES LABELS ${label} ENVIRONMENT "${OKU_TEST_ENVIRONMENT}" ${_timeout}
        DISCOVERY_TIMEOUT 60)
    else()
      gtest_discover_tests(${target} PROPERTIES LABELS ${label} ${_timeout} DISCOVERY_TIMEOUT 60)
    endif()
  endforeach()
endfunction()

# Gives a test program the built programs it runs as processes: for each program,
# <PROGRAM>_BIN (its name in capitals) is the path of its file, and the program is
# built before the test.
function(oku_test_programs target)
  foreach(prog IN LISTS ARGN)
    string(TOUPPER ${prog} _var)
    target_compile_definitions(${target} PRIVATE ${_var}_BIN="$<TARGET_FILE:${prog}>")
  endforeach()
  add_dependencies(${target} ${ARGN})
endfunction()

# A test program of one source that runs the programs named after the label as
# processes (see oku_test_programs), labelled like an area's tests.
function(oku_program_test target source label)
  add_executable(${target} ${source})
  target_link_libraries(${target} PRIVATE okucommon okutesthooks GTest::gtest GTest::gtest_main)
  oku_test_programs(${target} ${ARGN})
  gtest_discover_tests(${target} PROPERTIES LABELS ${label} DISCOVERY_TIMEOUT 60)
endfunction()
