#include <QCoreApplication>

#include "tests/support/mains/run_tests.h"

// For tests that run the ffmpeg tools through QProcess, which wants an application object for
// its process notifications.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return lumivid::test::runTests();
}
