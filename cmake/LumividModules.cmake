# Each folder of core/ is a module: a static library of its own named lumivid_core_<name>,
# so a module builds and is tested on its own, and a broken module breaks only what
# stands on it. lumivid_core links them all.
function(lumivid_core_module name)
  cmake_parse_arguments(M "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  if(NOT _sources)
    return()
  endif()
  add_library(lumivid_core_${name} STATIC ${_sources})
  target_include_directories(lumivid_core_${name} PUBLIC ${PROJECT_SOURCE_DIR})
  set(_deps)
  foreach(d IN LISTS M_DEPS)
    list(APPEND _deps lumivid_core_${d})
  endforeach()
  target_link_libraries(lumivid_core_${name} PUBLIC ${_deps} ${M_LIBS})
  set_property(GLOBAL APPEND PROPERTY LUMIVID_CORE_MODULES lumivid_core_${name})
endfunction()

# Whether LUMIVID_TEST_PROGRAMS asks for the test program `target` (all are wanted when it is
# empty). A function cannot return a value, so this is a macro that sets _wanted.
macro(lumivid_test_program_wanted target)
  if(NOT LUMIVID_TEST_PROGRAMS OR "${target}" IN_LIST LUMIVID_TEST_PROGRAMS)
    set(_wanted TRUE)
  else()
    set(_wanted FALSE)
  endif()
  # The folder's tests, once it has added them all, are shown as skipped when they skip.
  get_property(_skips_marked DIRECTORY PROPERTY LUMIVID_SKIPS_MARKED)
  if(NOT _skips_marked)
    set_property(DIRECTORY PROPERTY LUMIVID_SKIPS_MARKED TRUE)
    cmake_language(DEFER CALL lumivid_mark_skips)
  endif()
endmacro()

# A test program whose every test it ran was skipped ends with status 77
# (tests/support/mains/skip_status.h): ctest then shows it as skipped, not as passed. Gives every
# test of the current folder that status; the shards have it from LumividTestShards.cmake.
function(lumivid_mark_skips)
  get_property(_tests DIRECTORY PROPERTY TESTS)
  if(_tests)
    set_tests_properties(${_tests} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# tests/core/<name>/*.cpp becomes the test program lumivid_<name>_tests. MAIN says what the
# program's main sets up: nothing (plain, the default), a QCoreApplication (core) or an
# offscreen QGuiApplication (gui).
function(lumivid_test_module name)
  cmake_parse_arguments(M "" "MAIN" "LIBS" ${ARGN})
  lumivid_test_program_wanted(lumivid_${name}_tests)
  if(NOT _wanted)
    return()
  endif()
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  if(M_MAIN STREQUAL "core")
    list(APPEND _sources ${PROJECT_SOURCE_DIR}/tests/support/mains/core_app_main.cpp)
    set(_main)
  elseif(M_MAIN STREQUAL "gui")
    list(APPEND _sources ${PROJECT_SOURCE_DIR}/tests/support/mains/gui_app_main.cpp)
    set(_main Qt6::Gui)
  else()
    set(_main GTest::gtest_main)
  endif()
  # Known leaks of third-party libraries, for the sanitizer build.
  list(APPEND _sources ${PROJECT_SOURCE_DIR}/tests/support/mains/lsan_suppressions.cpp)
  add_executable(lumivid_${name}_tests ${_sources})
  target_link_libraries(lumivid_${name}_tests PRIVATE ${M_LIBS} lumivid_test_support GTest::gtest GTest::gmock ${_main})
  lumivid_discover_tests(lumivid_${name}_tests ENVIRONMENT
    QT_QPA_PLATFORM=offscreen LUMIVID_TEST_FFMPEG=${FFMPEG_TOOL} LUMIVID_TEST_FFPROBE=${FFPROBE_TOOL})
endfunction()

# GoogleTest patterns every test program leaves out (--gtest_filter's negative part, `A.B:C.*`);
# the thread-sanitizer build names the single-threaded twins of its threaded tests here.
set(LUMIVID_TEST_EXCLUDE "" CACHE STRING "GoogleTest patterns of tests this build does not run")

# Registers the GoogleTest program `target` with ctest as shards of about a dozen tests, each run
# with every ENVIRONMENT entry, after the SETUP tests (a GoogleTest filter) when it names some (see
# LumividTestShards.cmake). The shards are known once the program is built and lists its tests;
# until then ctest shows the program as not built.
function(lumivid_discover_tests target)
  cmake_parse_arguments(D "" "SETUP" "ENVIRONMENT" ${ARGN})
  set(_shards ${CMAKE_CURRENT_BINARY_DIR}/${target}_shards.cmake)
  set(_filter)
  if(LUMIVID_TEST_EXCLUDE)
    set(_filter "-${LUMIVID_TEST_EXCLUDE}")
  endif()
  # A list would reach the script as separate arguments: its entries travel joined by "|".
  string(REPLACE ";" "|" _environment "${D_ENVIRONMENT}")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}> -D TEST_NAME=${target}
            -D CTEST_FILE=${_shards} -D TESTS_PER_SHARD=12 "-D ENVIRONMENT=${_environment}"
            "-D FILTER=${_filter}" "-D SETUP=${D_SETUP}" -P ${PROJECT_SOURCE_DIR}/cmake/LumividTestShards.cmake
    BYPRODUCTS ${_shards}
    VERBATIM)
  set(_include ${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake)
  file(WRITE ${_include}
    "if(EXISTS [=[${_shards}]=])\n"
    "  include([=[${_shards}]=])\n"
    "else()\n"
    "  add_test([=[${target}_NOT_BUILT]=] [=[${target}_NOT_BUILT]=])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()
