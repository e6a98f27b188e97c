#include <gtest/gtest.h>
#include <QCoreApplication>

// For tests that run the ffmpeg tools through QProcess, which wants an application object for
// its process notifications.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
