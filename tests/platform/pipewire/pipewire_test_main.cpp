/*
 * Runs all tests with PipeWire clients kept in a temporary runtime folder that outlives them,
 * passing the result through withSkipStatus.
 */
#include <gtest/gtest.h>

#include "pipewire_desk.h"
#include "support/temp_dir.h"
#include "tests/support/mains/skip_status.h"

int main(int argc, char** argv) {
    const lumivid::test::TempDir runtime;
    lumivid::test::keepPipeWireClientsIn(runtime.path());
    ::testing::InitGoogleTest(&argc, argv);
    return lumivid::test::withSkipStatus(RUN_ALL_TESTS());
}
