#include <QApplication>

#include "app/theme/app_look.h"
#include "tests/support/mains/run_tests.h"

// For the tests of the application's screens: the look is installed as the application installs
// it at start (its faces, style, palette and tooltips), so what the tests measure and the
// pictures they save are what a user sees. They draw off screen unless told otherwise.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#ifdef LUMIVID_TEST_SCREEN
    // A program that measures the main window gives the offscreen platform a desktop's screen,
    // on which the window opens at its own size (the platform's own is 800 × 800).
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" LUMIVID_TEST_SCREEN);
#endif
    QApplication app(argc, argv);
    lumivid::AppLook::install();
    ::testing::InitGoogleTest(&argc, argv);
    return lumivid::test::runTests();
}
