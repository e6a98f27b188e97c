#include <gtest/gtest.h>

// The media tests need no Qt application object: QImage works without one.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
