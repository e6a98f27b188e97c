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
endmacro()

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

# Registers the GoogleTest cases of `target` with ctest, each run with every ENVIRONMENT entry.
# gtest_discover_tests flattens a list given as a property value, so of "A=1;B=2" only A would
# reach the tests; the environment is set instead by a script ctest reads after the discovered
# cases are known.
function(lumivid_discover_tests target)
  cmake_parse_arguments(D "" "" "ENVIRONMENT" ${ARGN})
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 TEST_LIST ${target}_TESTS)
  set(_script ${CMAKE_CURRENT_BINARY_DIR}/${target}_environment.cmake)
  file(WRITE ${_script} "set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT \"${D_ENVIRONMENT}\")\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_script})
endfunction()
