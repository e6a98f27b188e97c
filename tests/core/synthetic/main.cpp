#include <QGuiApplication>
#include <gtest/gtest.h>

// The synthetic app draws text, which needs a QGuiApplication; QProcess, used to run ffprobe,
// needs an application object too. The tests never show anything, so without a platform named
// (as when the build lists the tests) they take the offscreen one rather than fail to start.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
