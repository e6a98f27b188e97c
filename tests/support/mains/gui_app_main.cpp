#include <QGuiApplication>

#include "tests/support/mains/run_tests.h"

// For tests that draw text, which needs a QGuiApplication. They never show anything, so
// without a platform named (as when the build lists the tests) they take the offscreen one
// rather than fail to start.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return lumivid::test::runTests();
}
