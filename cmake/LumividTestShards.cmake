# Run after a GoogleTest program is built: lists its tests and writes the ctest script that
# registers the program as shards of about TESTS_PER_SHARD tests each. A test program starts
# Qt and the sanitizers' runtime before its first test, which costs more than most tests take;
# a shard pays that once for a dozen tests, and the shards still spread over every processor.
# GoogleTest picks each shard's tests (GTEST_TOTAL_SHARDS, GTEST_SHARD_INDEX), after FILTER.
# SETUP names tests (a GoogleTest filter) that make what the others share, such as a reel that
# takes a while to encode: they run first, alone, so the shards find it made instead of each
# making it at once. A shard whose every test was skipped ends with status 77
# (tests/support/mains/skip_status.h), which ctest then shows as skipped, not as passed.
#
#   cmake -D TEST_EXECUTABLE=… -D TEST_NAME=… -D CTEST_FILE=… -D TESTS_PER_SHARD=…
#         -D ENVIRONMENT=a=1|b=2 -D FILTER=… -D SETUP=… -P LumividTestShards.cmake
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" _environment "${ENVIRONMENT}")
set(_filter_argument)
if(FILTER)
  set(_filter_argument "--gtest_filter=${FILTER}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env ${_environment} ${TEST_EXECUTABLE} --gtest_list_tests ${_filter_argument}
  OUTPUT_VARIABLE _listing
  ERROR_VARIABLE _errors
  RESULT_VARIABLE _result
  TIMEOUT 120)
if(NOT _result EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} could not list its tests (${_result}):\n${_listing}\n${_errors}")
endif()

# The listing names each suite at the start of a line and each of its tests indented below it.
string(REPLACE "\n" ";" _lines "${_listing}")
set(_tests 0)
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^  [^ ]")
    math(EXPR _tests "${_tests} + 1")
  endif()
endforeach()

set(_script "")
if(_tests EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} lists no tests")
endif()
set(_required "")
if(SETUP)
  set(_setup "${TEST_NAME}.setup")
  string(APPEND _script
    "add_test([=[${_setup}]=] [=[${TEST_EXECUTABLE}]=] [=[--gtest_filter=${SETUP}]=])\n"
    "set_tests_properties([=[${_setup}]=] PROPERTIES ENVIRONMENT [=[${_environment}]=] "
    "FIXTURES_SETUP [=[${_setup}]=] LABELS gtest SKIP_RETURN_CODE 77)\n")
  set(_required " FIXTURES_REQUIRED [=[${_setup}]=]")
endif()
math(EXPR _shards "(${_tests} + ${TESTS_PER_SHARD} - 1) / ${TESTS_PER_SHARD}")
math(EXPR _last "${_shards} - 1")
foreach(_index RANGE ${_last})
  math(EXPR _number "${_index} + 1")
  set(_name "${TEST_NAME}.${_number}-of-${_shards}")
  string(APPEND _script
    "add_test([=[${_name}]=] [=[${TEST_EXECUTABLE}]=] ${_filter_argument})\n"
    "set_tests_properties([=[${_name}]=] PROPERTIES ENVIRONMENT [=[${_environment};"
    "GTEST_TOTAL_SHARDS=${_shards};GTEST_SHARD_INDEX=${_index}]=] LABELS gtest SKIP_RETURN_CODE 77${_required})\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${_script}")
