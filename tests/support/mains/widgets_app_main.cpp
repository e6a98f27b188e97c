#include <QApplication>

#include "tests/support/mains/run_tests.h"

// For tests of widgets, which need an application object; they draw off screen unless told
// otherwise.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return lumivid::test::runTests();
}
