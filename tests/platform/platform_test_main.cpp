#include <QGuiApplication>

#include <gtest/gtest.h>

// Pictures decode through Qt's image plugins, which the application object sets up as it does
// in the app; nothing is shown, so the offscreen platform is enough.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
