#include <QGuiApplication>
#include <gtest/gtest.h>

// QProcess wants an application object; the zoom cross-check builds a frame renderer. Nothing
// is ever shown.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
