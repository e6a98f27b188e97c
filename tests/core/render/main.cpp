#include <gtest/gtest.h>

// The renderer draws pictures only; QPainter on a QImage needs no Qt application object.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
