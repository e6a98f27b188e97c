#include <gtest/gtest.h>

#include "pipewire_desk.h"
#include "support/temp_dir.h"

int main(int argc, char** argv) {
    const lumivid::test::TempDir runtime;
    lumivid::test::keepPipeWireClientsIn(runtime.path());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
