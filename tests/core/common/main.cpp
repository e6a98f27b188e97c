#include <gtest/gtest.h>

// Plain file and text helpers: no Qt application object needed.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
