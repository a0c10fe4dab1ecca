# Build helpers shared by every folder of the project.
#
# vexo_library(name LABEL l [AREAS ...] [DEPS ...] [PRIVATE_DEPS ...] [TSAN] [TEST_SOURCES ...] [TEST_DEPS ...])
#   A shared library from every *.cpp of the calling folder (fuzz_*.cpp excepted: those are the
#   sources of fuzz targets), hidden visibility (exports carry VEXO_EXPORT from shared/export.h).
#   AREAS names sub-folders that hold parts of the same library: each area's *.cpp and
#   internal/*.cpp join the library and its tests/*.cpp join the test program.
#   Tests: every tests/*.cpp becomes one GoogleTest program <name>_tests whose cases are
#   registered with CTest under the label l, or "l_tsan" with TSAN (the ThreadSanitizer run
#   executes `ctest -L tsan`). TEST_SOURCES are compiled into the test program too (internal
#   pieces without global state that tests call directly).
# vexo_program(name LABEL l [DEPS ...])  a program from every *.cpp of the calling folder.
# vexo_fuzzer(name SOURCES ... [DEPS ...])  a libFuzzer target when VEXO_FUZZ is on.
# vexo_xvfb_tests(name SOURCES ... [DEPS ...])  the one GoogleTest program <name>_xvfb_tests of a
#   deliverable that shows real SDL2 windows: run whole as one CTest test labelled "xvfb" on the
#   Xvfb server that the fixture tests xvfb_start and xvfb_stop share between all such programs
#   (scripts/xvfb-server; the program finds the display in $VEXO_XVFB_DIR/display).
# The targets tsan_tests and fuzzers build only what the ThreadSanitizer run and the fuzzing run
# need. A test that starts a program of the build names it with add_dependencies.

set(VEXO_PYTHON /usr/bin/python3 CACHE FILEPATH "Debian's python3, used by tests as an independent peer")

set(VEXO_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
# g++ 12 at -O2/-O3 reports -Wrestrict inside libstdc++'s own string concatenation (a known false
# positive of that compiler, with impossible sizes like 2^63 bytes); it says nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VEXO_WARNINGS -Wno-restrict)
endif()
if(VEXO_WERROR)
  list(APPEND VEXO_WARNINGS -Werror)
endif()
add_compile_options(${VEXO_WARNINGS})

# Sources every executable of the build gets (the report exceptions of a sanitizer build).
set(VEXO_EXECUTABLE_SOURCES "")
if(VEXO_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  set(VEXO_EXECUTABLE_SOURCES ${PROJECT_SOURCE_DIR}/testing/sanitizer/lsan_suppressions.cpp)
elseif(VEXO_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
  set(VEXO_EXECUTABLE_SOURCES ${PROJECT_SOURCE_DIR}/testing/sanitizer/tsan_suppressions.cpp)
endif()
if(VEXO_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Tests run with local time pinned to Shanghai. (gtest_discover_tests flattens a list given as
# a property, so only this one variable goes through the environment; the folders and the Python
# interpreter reach the tests as compile definitions of testing/support.cpp.)
set(VEXO_TEST_ENV "TZ=Asia/Shanghai")
# Every test shows its windows headless, whatever display the shell running ctest has: ctest
# reads this file before it starts any test, and the tests inherit its environment. Tests that
# show real windows install their display themselves (vexo_xvfb_tests).
file(WRITE ${CMAKE_BINARY_DIR}/vexo_test_environment.cmake "set(ENV{VEXO_DISPLAY} headless)\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/vexo_test_environment.cmake)

function(vexo_add_tests name label tsan)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;AREAS" ${ARGN})
  set(test_globs ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(area ${T_AREAS})
    list(APPEND test_globs ${CMAKE_CURRENT_SOURCE_DIR}/${area}/tests/*.cpp)
  endforeach()
  file(GLOB tests CONFIGURE_DEPENDS ${test_globs})
  list(FILTER tests EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  if(NOT tests)
    return()
  endif()
  add_executable(${name}_tests ${tests} ${T_SOURCES} ${VEXO_EXECUTABLE_SOURCES})
  target_link_libraries(${name}_tests PRIVATE ${T_DEPS} vexotesting GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  # One label per test: gtest_discover_tests' generated script splits a list at its ';'. A
  # threaded suite is labelled "<label>_tsan", which `ctest -L <label>` and `ctest -L tsan`
  # (regular expressions) both select.
  set(labels ${label})
  if(tsan)
    set(labels "${label}_tsan")
    set_property(GLOBAL APPEND PROPERTY VEXO_TSAN_TESTS ${name}_tests)
  endif()
  gtest_discover_tests(${name}_tests
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${labels}" ENVIRONMENT "${VEXO_TEST_ENV}" TIMEOUT 300)
endfunction()

function(vexo_library name)
  cmake_parse_arguments(A "TSAN" "LABEL" "AREAS;DEPS;PRIVATE_DEPS;TEST_SOURCES;TEST_DEPS" ${ARGN})
  set(src_globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(area ${A_AREAS})
    list(APPEND src_globs ${CMAKE_CURRENT_SOURCE_DIR}/${area}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${area}/internal/*.cpp)
  endforeach()
  file(GLOB srcs CONFIGURE_DEPENDS ${src_globs})
  list(FILTER srcs EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  if(NOT srcs)
    # A library whose sources have not been written yet: an empty target others can name.
    add_library(${name} INTERFACE)
    return()
  endif()
  add_library(${name} SHARED ${srcs})
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${name} PRIVATE VEXO_BUILDING_LIBRARY)
  vexo_add_tests(${name} ${A_LABEL} "${A_TSAN}" SOURCES ${A_TEST_SOURCES} DEPS ${name} ${A_DEPS} ${A_TEST_DEPS}
    AREAS ${A_AREAS})
endfunction()

function(vexo_program name)
  cmake_parse_arguments(A "TSAN" "LABEL" "DEPS;TEST_SOURCES;TEST_DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  add_executable(${name} ${srcs} ${VEXO_EXECUTABLE_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  vexo_add_tests(${name} ${A_LABEL} "${A_TSAN}" SOURCES ${A_TEST_SOURCES} DEPS ${A_DEPS} ${A_TEST_DEPS})
endfunction()

function(vexo_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VEXO_FUZZ)
    return()
  endif()
  add_executable(fuzz_${name} ${A_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${A_DEPS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_property(GLOBAL APPEND PROPERTY VEXO_FUZZERS fuzz_${name})
endfunction()

function(vexo_xvfb_server)
  get_property(done GLOBAL PROPERTY VEXO_XVFB_SERVER)
  if(done)
    return()
  endif()
  set_property(GLOBAL PROPERTY VEXO_XVFB_SERVER ON)
  set(dir ${CMAKE_BINARY_DIR}/xvfb)
  add_test(NAME xvfb_start COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-server start ${dir})
  add_test(NAME xvfb_stop COMMAND ${PROJECT_SOURCE_DIR}/scripts/xvfb-server stop ${dir})
  set_tests_properties(xvfb_start PROPERTIES FIXTURES_SETUP xvfb LABELS xvfb TIMEOUT 60)
  set_tests_properties(xvfb_stop PROPERTIES FIXTURES_CLEANUP xvfb LABELS xvfb TIMEOUT 60)
endfunction()

function(vexo_xvfb_tests name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  vexo_xvfb_server()
  add_executable(${name}_xvfb_tests ${A_SOURCES} ${VEXO_EXECUTABLE_SOURCES})
  target_link_libraries(${name}_xvfb_tests PRIVATE ${A_DEPS} vexotesting GTest::gtest GTest::gmock GTest::gtest_main
    Threads::Threads)
  # One process for the whole program: the windows, the display connection and SDL are made once.
  add_test(NAME ${name}_xvfb COMMAND ${name}_xvfb_tests)
  set_tests_properties(${name}_xvfb PROPERTIES LABELS xvfb FIXTURES_REQUIRED xvfb RESOURCE_LOCK xvfb TIMEOUT 300
    ENVIRONMENT "VEXO_XVFB_DIR=${CMAKE_BINARY_DIR}/xvfb")
endfunction()
