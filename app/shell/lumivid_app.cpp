#include "app/shell/lumivid_app.h"

#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <QWidget>

#include "app/hooks/demo_render.h"
#include "app/hooks/export_self_test.h"
#include "app/hooks/hook_report.h"
#include "app/hooks/signal_stop.h"
#include "app/shell/placeholder_window.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

// Hooks whose code is not part of this build yet. They keep their place in the order (a
// later variable must not run in their stead) and end the run with a clear line, so a script
// waiting for them does not wait forever.
void notBuiltYet(const std::string& what) {
    HookReport::print("✗ " + what + " is not part of this build yet");
    QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(1); }, Qt::QueuedConnection);
}

// Will finish launching.
void redirectLibrary() {
    std::error_code ignored;
    const auto redirected = LumividApp::libraryRedirection(processEnvironment, fs::temp_directory_path(ignored));
    if (redirected) qputenv("LUMIVID_LIBRARY_DIR", QByteArray::fromStdString(*redirected));
}

}  // namespace

std::optional<std::string> LumividApp::libraryRedirection(const EnvironmentLookup& environment,
                                                          const std::filesystem::path& temporaryFolder) {
    std::optional<std::string> library;
    if (auto snapshots = environment("LUMIVID_SNAPSHOT_DIR")) library = (fs::path(*snapshots) / "library").string();
    if (environment("LUMIVID_DEMO_DIR")) library = (temporaryFolder / "lumivid-demo-library").string();
    return library;
}

int LumividApp::main(int argc, char** argv) {
    redirectLibrary();
    // The export self-test and the headless render never show a window; they must run where
    // there is no display at all (a server, CI), so they default to the offscreen platform.
    const auto hook = chooseLaunchHook(processEnvironment);
    if (hook && isWindowless(hook->hook) && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }

    // The headless render turns interrupts into a stop; the signals must be blocked before any
    // thread exists, so that every thread inherits the mask and none dies of them.
    if (hook && hook->hook == LaunchHook::render) SignalStop::blockInProcess();

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumivid"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumivid"));
    LumividApp app;
    // Did finish launching: the launch task begins once the event loop runs.
    QTimer::singleShot(0, &application, [&app] { app.launchTask(); });
    return QApplication::exec();
}

LumividApp::LumividApp() = default;
LumividApp::~LumividApp() = default;

void LumividApp::launchTask() {
    if (const auto hook = chooseLaunchHook(processEnvironment)) {
        const QString value = QString::fromStdString(hook->value);
        switch (hook->hook) {
            case LaunchHook::exportSelfTest: ExportSelfTest::run(value); return;
            case LaunchHook::uiTest: notBuiltYet("the UI self-test (LUMIVID_UI_TEST)"); return;
            case LaunchHook::render: DemoRender::run(value); return;
            case LaunchHook::demo: notBuiltYet("the scripted walkthrough (LUMIVID_DEMO_DIR)"); return;
        }
    }
    ordinaryStart();
}

void LumividApp::ordinaryStart() {
    // Still to come here, in this order: load the library, register the Ctrl+Alt+R hot key,
    // run the snapshot tour when LUMIVID_SNAPSHOT_DIR is present (and stop there), else offer
    // the welcome tour on a first run. Until the library and the editor exist, the main window
    // says so.
    if (processEnvironment("LUMIVID_SNAPSHOT_DIR")) {
        notBuiltYet("the snapshot tour (LUMIVID_SNAPSHOT_DIR)");
        return;
    }
    mainWindow_ = std::make_unique<PlaceholderWindow>();
    mainWindow_->show();
}

}  // namespace lumivid
