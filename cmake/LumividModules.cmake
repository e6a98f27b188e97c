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

# tests/core/<name>/*.cpp becomes the test program lumivid_<name>_tests.
function(lumivid_test_module name)
  cmake_parse_arguments(M "" "" "LIBS" ${ARGN})
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(lumivid_${name}_tests ${_sources})
  target_link_libraries(lumivid_${name}_tests PRIVATE ${M_LIBS} lumivid_test_support GTest::gtest GTest::gmock)
  gtest_discover_tests(lumivid_${name}_tests
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LUMIVID_TEST_FFMPEG=${FFMPEG_TOOL};LUMIVID_TEST_FFPROBE=${FFPROBE_TOOL}")
endfunction()
