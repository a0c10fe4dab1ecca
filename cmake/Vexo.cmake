# Build helpers shared by every folder of the project.
#
# vexo_library(name LABEL l [AREAS ...] [DEPS ...] [PRIVATE_DEPS ...] [TSAN] [TSAN_TESTS ...]
#              [TEST_SOURCES ...] [TEST_DEPS ...])
#   A shared library from every *.cpp of the calling folder (fuzz_*.cpp excepted: those are the
#   sources of fuzz targets), hidden visibility (exports carry VEXO_EXPORT from shared/export.h).
#   AREAS names sub-folders that hold parts of the same library: each area's *.cpp and
#   internal/*.cpp join the library and its tests/*.cpp join the test program.
#   Tests: every tests/*.cpp becomes one GoogleTest program <name>_tests. Each test suite of it
#   is one CTest test named after the suite (`ctest -R Suite`), which runs the suite's cases in
#   one process; the output names every case that failed. A suite is labelled l, or "l_tsan" when
#   it runs under ThreadSanitizer too (the ThreadSanitizer run executes `ctest -L tsan`):
#   - TSAN_TESTS files...: the suites defined in these test files (paths or glob patterns relative
#     to the calling folder; TSAN is implied). List every test file whose cases start threads,
#     in the test or in the code it drives; the ThreadSanitizer build compiles only these files
#     and the support files of tests/ (those without test cases) into the program.
#   - TSAN without TSAN_TESTS: every suite of the program.
#   PER_CASE_SUITES names suites whose cases need a process each (state a case leaves behind in
#   the library reaches the next): they are registered case by case, "Suite.Case".
#   TEST_SOURCES are compiled into the test program too (internal pieces without global state
#   that tests call directly).
# vexo_program(name LABEL l [DEPS ...] [TSAN] [TSAN_TESTS ...])  a program from every *.cpp of the
#   calling folder; its tests/*.cpp as for vexo_library (PER_CASE_SUITES too).
# vexo_add_tests(name label tsan [DEPS ...] [SOURCES ...] [TSAN_TESTS ...] [PER_CASE_SUITES ...])
#   the test program alone.
# vexo_fuzzer(name SOURCES ... [DEPS ...])  a libFuzzer target when VEXO_FUZZ is on.
# vexo_xvfb_tests(name SOURCES ... [DEPS ...])  the one GoogleTest program <name>_xvfb_tests of a
#   deliverable that shows real SDL2 windows: run whole as one CTest test labelled "xvfb" on the
#   Xvfb server that the fixture tests xvfb_start and xvfb_stop share between all such programs
#   (scripts/xvfb-server; the program finds the display in $VEXO_XVFB_DIR/display).
# The targets tsan_tests and fuzzers build only what the ThreadSanitizer run and the fuzzing run
# need. A test that starts a program of the build names it with add_dependencies.

set(VEXO_PYTHON /usr/bin/python3 CACHE FILEPATH "Debian's python3, used by tests as an independent peer")

# Unity build (VEXO_UNITY_BUILD; scripts/test, scripts/tsan and scripts/fuzz turn it on): every
# target compiles its C++ sources in batches of up to VEXO_UNITY_BATCH files, one compiler run per
# batch, which parses the shared headers once a batch instead of once a file. Off by default, so
# that a developer's build recompiles only the file that changed and the shared ccache serves
# single files. Files of one batch share a translation unit, so vexo_unity_plan (called at the end
# of the top CMakeLists.txt, when every target exists) lets cmake/vexo_unity_groups.py choose the
# batches: files that define the same name at file scope (a helper in an anonymous namespace, a
# static constant, a file-level using-declaration) never share one, only files with the same
# file-scope using-directives share one, and a file that defines a macro (or includes X11's
# headers, which define everyday names) compiles alone. New files and new helpers therefore need
# nothing here. Should a file still fail in a batch, keep it out in its folder's CMakeLists.txt:
#   set_source_files_properties(tests/test_foo.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
# or a whole target: set_target_properties(<target> PROPERTIES UNITY_BUILD OFF).
option(VEXO_UNITY_BUILD "Compile the sources of each target in batches (unity build)" OFF)
set(VEXO_UNITY_BATCH 16 CACHE STRING "Most source files in one batch of a unity build")
if(VEXO_UNITY_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  # g++ warns of a class whose member's type lives in an anonymous namespace when the class is
  # defined in an included file, as a header's class would be defined once per including file.
  # A batch includes its .cpp files, which are still defined once: the warning does not apply.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-Wno-subobject-linkage)
  endif()
endif()

# The targets of `dir` and of the folders below it.
function(vexo_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    vexo_targets_below(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(vexo_unity_plan)
  if(NOT VEXO_UNITY_BUILD)
    return()
  endif()
  vexo_targets_below(${PROJECT_SOURCE_DIR} targets)
  set(rows "")
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    get_target_property(unity ${t} UNITY_BUILD)
    if(NOT unity OR NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    set(row ${t})
    foreach(s ${sources})
      if(s MATCHES "\\$<" OR NOT s MATCHES "\\.(cpp|cc|cxx)$")
        continue()
      endif()
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY ${dir} NORMALIZE OUTPUT_VARIABLE path)
      # Generated sources (under the build folder) and files kept out by hand compile alone.
      cmake_path(IS_PREFIX CMAKE_BINARY_DIR ${path} generated)
      get_source_file_property(skip ${s} TARGET_DIRECTORY ${t} SKIP_UNITY_BUILD_INCLUSION)
      if(generated OR skip)
        continue()
      endif()
      string(APPEND row "\t${path}")
    endforeach()
    string(APPEND rows "${row}\n")
  endforeach()
  set(list_file ${CMAKE_BINARY_DIR}/vexo_unity_targets.txt)
  set(plan_file ${CMAKE_BINARY_DIR}/vexo_unity_groups.cmake)
  file(WRITE ${list_file} "${rows}")
  execute_process(COMMAND ${VEXO_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/vexo_unity_groups.py --targets ${list_file}
                  --out ${plan_file} --batch ${VEXO_UNITY_BATCH} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "planning the unity batches failed")
  endif()
  include(${plan_file})
endfunction()

set(VEXO_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
# g++ 12 at -O2/-O3 reports -Wrestrict and -Wstringop-overflow inside libstdc++'s own string
# copies and concatenation (known false positives of that compiler, with impossible sizes like
# 2^63 bytes); they say nothing about our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VEXO_WARNINGS -Wno-restrict -Wno-stringop-overflow)
endif()
if(VEXO_WERROR)
  list(APPEND VEXO_WARNINGS -Werror)
endif()
add_compile_options(${VEXO_WARNINGS})

# Links with LLVM's lld where the compiler can use it (Debian's lld, scripts/packages.txt): the
# sanitized test programs and their libraries link in about half the CPU time GNU ld takes.
option(VEXO_LLD "Link with lld when it is installed" ON)
if(VEXO_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld VEXO_HAVE_LLD)
  if(VEXO_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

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

# Tests run with local time pinned to Shanghai. (Only this variable goes through the environment
# of each test; the folders and the Python interpreter reach the tests as compile definitions of
# testing/support.cpp.)
set(VEXO_TEST_ENV "TZ=Asia/Shanghai")
# Every test shows its windows headless, whatever display the shell running ctest has: ctest
# reads this file before it starts any test, and the tests inherit its environment. Tests that
# show real windows install their display themselves (vexo_xvfb_tests).
file(WRITE ${CMAKE_BINARY_DIR}/vexo_test_environment.cmake "set(ENV{VEXO_DISPLAY} headless)\n")
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/vexo_test_environment.cmake)

# The files among `files` that define GoogleTest cases (the others are support code of the tests).
function(vexo_files_with_tests out)
  set(found)
  foreach(f ${ARGN})
    file(STRINGS ${f} hits REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\(" LIMIT_COUNT 1)
    if(hits)
      list(APPEND found ${f})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Registers the GoogleTest program `target` with CTest when ctest starts, one test per suite
# (cmake/vexo_test_suites.py); the listing is made again whenever the program is newer than it.
function(vexo_register_suites target label tsan_label tsan_all per_case)
  set(exe ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${target})
  set(base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(script ${PROJECT_SOURCE_DIR}/cmake/vexo_test_suites.py)
  set(args --exe ${exe} --out ${base}_suites.cmake --workdir ${CMAKE_CURRENT_BINARY_DIR} --label ${label}
    --tsan-label ${tsan_label} --timeout ${VEXO_SUITE_TIMEOUT})
  if(tsan_all)
    list(APPEND args --tsan-all)
  else()
    foreach(f ${ARGN})
      list(APPEND args --tsan-file ${f})
    endforeach()
  endif()
  foreach(e ${VEXO_TEST_ENV})
    list(APPEND args --env ${e})
  endforeach()
  foreach(s ${per_case})
    list(APPEND args --per-case-suite ${s})
  endforeach()
  foreach(s ${VEXO_NO_TSAN_SUITES})
    list(APPEND args --no-tsan-suite ${s})
  endforeach()
  list(JOIN args "]==] [==[" quoted)
  file(WRITE ${base}_include.cmake
"if(EXISTS [==[${exe}]==])
  if(NOT EXISTS [==[${base}_suites.cmake]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN [==[${exe}]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN [==[${script}]==] OR
     NOT [==[${base}_suites.cmake]==] IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    execute_process(COMMAND [==[${VEXO_PYTHON}]==] [==[${script}]==] [==[${quoted}]==])
  endif()
  include([==[${base}_suites.cmake]==])
else()
  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${base}_include.cmake)
endfunction()

# Time-out of one test suite (seconds): far beyond what a loaded machine needs, it only ends a
# hung test.
set(VEXO_SUITE_TIMEOUT 1500)

# Suites of threaded programs that run in the ASan+UBSan pass only: the download-program suite
# hands work to a second process, and the shared-file suite runs single-threaded processes working
# on one file; ThreadSanitizer sees nothing of either exchange.
set(VEXO_NO_TSAN_SUITES PreHandleDownload SharedFiles)

function(vexo_add_tests name label tsan)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;AREAS;TSAN_TESTS;PER_CASE_SUITES" ${ARGN})
  set(test_globs ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  foreach(area ${T_AREAS})
    list(APPEND test_globs ${CMAKE_CURRENT_SOURCE_DIR}/${area}/tests/*.cpp)
  endforeach()
  file(GLOB tests CONFIGURE_DEPENDS ${test_globs})
  list(FILTER tests EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  if(NOT tests)
    return()
  endif()
  # The files whose suites run under ThreadSanitizer: those TSAN_TESTS names (paths or patterns
  # relative to the calling folder), or every file when TSAN comes without a list.
  set(tsan_all OFF)
  set(tsan_files)
  if(T_TSAN_TESTS)
    list(TRANSFORM T_TSAN_TESTS PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    file(GLOB tsan_files CONFIGURE_DEPENDS ${T_TSAN_TESTS})
    if(NOT tsan_files)
      message(FATAL_ERROR "${name}: TSAN_TESTS names no file: ${T_TSAN_TESTS}")
    endif()
  elseif(tsan)
    set(tsan_all ON)
    set(tsan_files ${tests})
  endif()
  set(program_sources ${tests})
  if(VEXO_SANITIZE STREQUAL "thread")
    if(NOT tsan_files)
      # Nothing of this program runs under ThreadSanitizer: the target exists (others may name it)
      # but is built by nobody and registers no test.
      add_executable(${name}_tests EXCLUDE_FROM_ALL ${tests} ${T_SOURCES} ${VEXO_EXECUTABLE_SOURCES})
      target_link_libraries(${name}_tests PRIVATE ${T_DEPS} vexotesting GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
      return()
    endif()
    # The ThreadSanitizer build compiles only the threaded files and the support code of the tests.
    vexo_files_with_tests(with_tests ${tests})
    set(program_sources ${tests})
    if(with_tests)
      list(REMOVE_ITEM program_sources ${with_tests})
    endif()
    list(APPEND program_sources ${tsan_files})
  endif()
  # Under ASan+UBSan the test program's own files (cases and their support code) are checked by
  # AddressSanitizer alone: UBSan adds about a third to what they cost to compile, and what it
  # checks is the code under test, which the libraries and TEST_SOURCES carry in full. TEST_SOURCES
  # therefore compile apart, as an object library of the program with every check.
  set(library_sources ${T_SOURCES})
  set(library_objects)
  if(VEXO_SANITIZE STREQUAL "address" AND T_SOURCES)
    add_library(${name}_test_sources OBJECT ${T_SOURCES})
    target_link_libraries(${name}_test_sources PRIVATE ${T_DEPS} Threads::Threads)
    set(library_sources)
    set(library_objects ${name}_test_sources)
  endif()
  add_executable(${name}_tests ${program_sources} ${library_sources} ${VEXO_EXECUTABLE_SOURCES})
  target_link_libraries(${name}_tests PRIVATE ${library_objects} ${T_DEPS} vexotesting GTest::gtest GTest::gmock
    GTest::gtest_main Threads::Threads)
  if(VEXO_SANITIZE STREQUAL "address")
    target_compile_options(${name}_tests PRIVATE -fno-sanitize=undefined)
  endif()
  # GoogleTest and GoogleMock are compiled once per program instead of once per test file. The
  # precompiled header costs about as much as three compiler runs save with it, so a program of
  # few test files parses the headers in each of them instead.
  list(LENGTH program_sources test_file_count)
  if(test_file_count GREATER_EQUAL 8)
    target_precompile_headers(${name}_tests PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
    # Sources of the libraries and of every executable compile as they do elsewhere.
    if(library_sources OR VEXO_EXECUTABLE_SOURCES)
      set_source_files_properties(${library_sources} ${VEXO_EXECUTABLE_SOURCES} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endif()
  if(tsan_files)
    set_property(GLOBAL APPEND PROPERTY VEXO_TSAN_TESTS ${name}_tests)
  endif()
  vexo_register_suites(${name}_tests ${label} "${label}_tsan" ${tsan_all} "${T_PER_CASE_SUITES}" ${tsan_files})
endfunction()

function(vexo_library name)
  cmake_parse_arguments(A "TSAN" "LABEL" "AREAS;DEPS;PRIVATE_DEPS;TEST_SOURCES;TEST_DEPS;TSAN_TESTS;PER_CASE_SUITES" ${ARGN})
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
    AREAS ${A_AREAS} TSAN_TESTS ${A_TSAN_TESTS} PER_CASE_SUITES ${A_PER_CASE_SUITES})
endfunction()

function(vexo_program name)
  cmake_parse_arguments(A "TSAN" "LABEL" "DEPS;TEST_SOURCES;TEST_DEPS;TSAN_TESTS;PER_CASE_SUITES" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER srcs EXCLUDE REGEX "/fuzz_[^/]*\\.cpp$")
  add_executable(${name} ${srcs} ${VEXO_EXECUTABLE_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  vexo_add_tests(${name} ${A_LABEL} "${A_TSAN}" SOURCES ${A_TEST_SOURCES} DEPS ${A_DEPS} ${A_TEST_DEPS}
    TSAN_TESTS ${A_TSAN_TESTS} PER_CASE_SUITES ${A_PER_CASE_SUITES})
endfunction()

function(vexo_fuzzer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VEXO_FUZZ)
    return()
  endif()
  # Targets that draw text meet the font caches the test programs' leak exceptions cover.
  add_executable(fuzz_${name} ${A_SOURCES} ${PROJECT_SOURCE_DIR}/testing/sanitizer/lsan_suppressions.cpp)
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
  # Test code, checked by AddressSanitizer alone as the other test programs are (vexo_add_tests).
  if(VEXO_SANITIZE STREQUAL "address")
    target_compile_options(${name}_xvfb_tests PRIVATE -fno-sanitize=undefined)
  endif()
  # One process for the whole program: the windows, the display connection and SDL are made once.
  # Its sessions run one after another and take several times their idle minutes on a loaded
  # machine: the time-out is the suites' one, which only ends a hung test.
  add_test(NAME ${name}_xvfb COMMAND ${name}_xvfb_tests)
  set_tests_properties(${name}_xvfb PROPERTIES LABELS xvfb FIXTURES_REQUIRED xvfb RESOURCE_LOCK xvfb
    TIMEOUT ${VEXO_SUITE_TIMEOUT}
    ENVIRONMENT "VEXO_XVFB_DIR=${CMAKE_BINARY_DIR}/xvfb")
endfunction()
