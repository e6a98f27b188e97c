#pragma once

#include <gtest/gtest.h>

namespace lumivid::test {

// The status a test program ends with when every test it ran was skipped (GTEST_SKIP: a tool or
// a desktop this machine does not have), none passed and none failed. ctest shows such a run as
// skipped instead of passed: every test has it as its SKIP_RETURN_CODE (tests/CMakeLists.txt,
// cmake/LumividTestShards.cmake).
constexpr int kAllSkippedStatus = 77;

// RUN_ALL_TESTS()'s result, or kAllSkippedStatus for a run in which everything was skipped.
inline int withSkipStatus(int result) {
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    if (result == 0 && unit.successful_test_count() == 0 && unit.skipped_test_count() > 0) return kAllSkippedStatus;
    return result;
}

}  // namespace lumivid::test
