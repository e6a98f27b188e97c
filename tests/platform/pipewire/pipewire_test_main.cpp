#include <cstdlib>

#include <gtest/gtest.h>

#include "support/temp_dir.h"

// Every PipeWire client of this program, the code under test and the tests' own producer alike,
// finds the daemon a test starts through XDG_RUNTIME_DIR: a folder of the program's own, set
// before any thread starts, so programs run side by side never meet, nor meet the user's PipeWire.
int main(int argc, char** argv) {
    const lumivid::test::TempDir runtime;
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    unsetenv("PIPEWIRE_RUNTIME_DIR");
    unsetenv("PIPEWIRE_REMOTE");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
