#include <gtest/gtest.h>

// Pure value code: no Qt application object needed.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
