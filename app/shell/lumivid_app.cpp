#include "app/shell/lumivid_app.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <stdlib.h>

#include <QApplication>
#include <QFile>
#include <QMetaObject>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QThreadPool>
#include <QTimer>

#include "app/demo/reel_demo.h"
#include "app/hooks/demo_render.h"
#include "app/hooks/export_self_test.h"
#include "app/hooks/hook_report.h"
#include "app/hooks/signal_stop.h"
#include "app/hooks/ui_self_test.h"
#include "app/library/permission_view.h"
#include "app/library/reel_grid.h"
#include "app/library_model/library.h"
#include "app/library_model/library_folders.h"
#include "app/library_model/recorder_key.h"
#include "app/library_model/recording_desk.h"
#include "app/library_model/reel_pictures.h"
#include "app/library_model/screen_access_model.h"
#include "app/log/app_log.h"
#include "app/polish/process_end.h"
#include "app/polish/reduced_motion.h"
#include "app/polish/toaster.h"
#include "app/recorder/recording_controller.h"
#include "app/recorder_panels/application_recorder.h"
#include "app/render_model/render_runs.h"
#include "app/settings/about_tab.h"
#include "app/settings/settings_store.h"
#include "app/settings/settings_view.h"
#include "app/shell/app_icon.h"
#include "app/shell/app_settings_context.h"
#include "app/shell/command_line.h"
#include "app/shell/controller_recorder.h"
#include "app/shell/editor_model_session.h"
#include "app/shell/hot_key_setup.h"
#include "app/shell/instance_lock.h"
#include "app/shell/launch_task.h"
#include "app/shell/main_window.h"
#include "app/shell/navigation.h"
#include "app/shell/quit_notices.h"
#include "app/shell/quit_signals.h"
#include "app/shell/recorder_controls.h"
#include "app/shell/recovery_offer.h"
#include "app/shell/single_instance.h"
#include "app/shell/store_updater_settings.h"
#include "app/shell/tray_icon.h"
#include "app/shell/tray_menu.h"
#include "app/shell/unavailable_recorder.h"
#include "app/shell/window_opener.h"
#include "app/snapshots/snapshot_tour.h"
#include "app/theme/app_look.h"
#include "app/theme/brand.h"
#include "app/theme/ink.h"
#include "app/welcome/reel_welcome_view.h"
#include "pivora/pivora.h"
#include "pivora/updater.h"
#include "platform/common/session_kind.h"
#include "platform/desktop/settings_program.h"
#include "platform/hot_key/global_hot_key.h"
#include "platform/linux_platform.h"
#include "platform/screen/screen_access.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;

void runBuiltInHook(const LaunchHookChoice& hook) {
    // The folders are passed on as bytes: a name that is not UTF-8 would not survive a QString.
    const std::string& value = hook.value;
    switch (hook.hook) {
        case LaunchHook::exportSelfTest: ExportSelfTest::run(value); return;
        case LaunchHook::uiTest: return;  // run by the application object, which it drives
        case LaunchHook::render: DemoRender::run(value); return;
        case LaunchHook::demo: return;  // run by the application object, whose window it films
    }
}

const char* phaseName(RecorderControls::Phase phase) {
    switch (phase) {
        case RecorderControls::Phase::idle: return "idle";
        case RecorderControls::Phase::choosing: return "choosing";
        case RecorderControls::Phase::countdown: return "counting down";
        case RecorderControls::Phase::recording: return "recording";
        case RecorderControls::Phase::finishing: return "finishing";
    }
    return "?";
}

// `lumivid --toggle-recording` and the other requests that end without the application's
// windows: only a core application object, so no display is needed and none is opened.
int answerCommandLine(const CommandLine& commandLine, int argc, char** argv) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumivid"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LUMIVID_VERSION));
    switch (commandLine.request) {
        case CommandLine::Request::start: break;
        case CommandLine::Request::help: std::fputs(qPrintable(CommandLine::helpText()), stdout); return 0;
        case CommandLine::Request::version: std::puts("Lumivid " LUMIVID_VERSION); return 0;
        case CommandLine::Request::mistake:
            std::fprintf(stderr, "lumivid: %s\n", qPrintable(commandLine.mistake));
            return 2;
        case CommandLine::Request::toggleRecording: {
            const Result<QString> socket = SingleInstance::defaultSocketPath();
            if (!socket) {
                qCWarning(shellLog).noquote() << QString::fromStdString(socket.error().describe());
                std::fprintf(stderr, "Lumivid is not running. (%s)\n", socket.error().message.c_str());
                return 1;
            }
            SingleInstance instance(*socket);
            switch (instance.deliver(SingleInstance::Request::toggleRecording)) {
                case SingleInstance::Delivery::delivered: return 0;
                case SingleInstance::Delivery::notRunning: std::fputs("Lumivid is not running.\n", stderr); return 1;
                case SingleInstance::Delivery::notAnswering:
                    std::fputs("Lumivid is running but does not answer.\n", stderr);
                    return 1;
            }
            break;
        }
    }
    return 1;
}

// Will finish launching.
// The walkthrough's library, made for this run; none until made, or when it could not be.
std::optional<fs::path>& walkthroughLibrary() {
    static std::optional<fs::path> folder;
    return folder;
}

void redirectLibrary() {
    std::error_code ignored;
    auto redirected = LumividApp::libraryRedirection(processEnvironment, fs::temp_directory_path(ignored));
    if (!redirected) return;
    if (processEnvironment("LUMIVID_DEMO_DIR")) {
        // A fresh folder only this user can enter, and only it is removed at the end: a fixed
        // name in the shared temporary folder could be a link another user put there.
        std::string pattern = *redirected + "-XXXXXX";
        if (const char* made = ::mkdtemp(pattern.data())) {
            walkthroughLibrary() = fs::path(made);
            redirected = std::string(made);
        } else {
            qCWarning(shellLog) << "The walkthrough's library could not be made in" << QString::fromStdString(*redirected)
                                << ":" << std::strerror(errno);
            return;
        }
    }
    qputenv("LUMIVID_LIBRARY_DIR", QByteArray::fromStdString(*redirected));
}

}  // namespace

std::optional<std::string> LumividApp::libraryRedirection(const EnvironmentLookup& environment,
                                                          const std::filesystem::path& temporaryFolder) {
    std::optional<std::string> library;
    if (auto snapshots = environment("LUMIVID_SNAPSHOT_DIR")) library = (fs::path(*snapshots) / "library").string();
    if (environment("LUMIVID_DEMO_DIR")) library = (temporaryFolder / "lumivid-demo-library").string();
    return library;
}

LumividApp::Services LumividApp::platformServices(RecordingController* recordingController) {
    Services services;
    services.renderRuns = &RenderRuns::shared();
    if (!recordingController) return services;
    services.recordingController = recordingController;
    services.recorder = std::make_unique<ControllerRecorder>(*recordingController);
    services.hotKey = LinuxPlatform::makeGlobalHotKey();
    return services;
}

int LumividApp::main(int argc, char** argv) {
    // An update cut short by a kill is finished or undone before this program does anything.
    pivora::Pivora::finishInterruptedInstall(argv);
    const CommandLine commandLine = CommandLine::parse(CommandLine::argumentsOf(argc, argv));
    if (commandLine.request != CommandLine::Request::start) return answerCommandLine(commandLine, argc, argv);
    redirectLibrary();
    // The export self-test and the headless render never show a window; they must run where
    // there is no display at all (a server, CI), so they default to the offscreen platform.
    const auto hook = chooseLaunchHook(processEnvironment);
    const bool windowless = hook && isWindowless(hook->hook);
    if (windowless && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // On a Wayland desktop our own windows go through XWayland where it is there, where they are
    // placed and kept on top as on X11; the desktop's services stay Wayland's (session_kind.h).
    if (const std::optional<std::string> platform = windowPlatform(processEnvironment))
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));

    // The headless render turns interrupts into a stop; the signals must be blocked before any
    // thread exists, so that every thread inherits the mask and none dies of them.
    if (hook && hook->hook == LaunchHook::render) SignalStop::blockInProcess();

    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Lumivid"));
    QApplication::setApplicationName(QStringLiteral("Lumivid"));
    QApplication::setApplicationDisplayName(QStringLiteral("Lumivid"));
    QApplication::setApplicationVersion(QStringLiteral(LUMIVID_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("lumivid"));
    // The application lives on in the tray with no window open.
    QApplication::setQuitOnLastWindowClosed(false);

    // Automation runs are separate runs by design; only an ordinary start hands over, and only
    // it holds the guard and the lock that keep one instance per user.
    const bool automated = hook.has_value() || processEnvironment("LUMIVID_SNAPSHOT_DIR").has_value();
    // Ends after the objects below and before the QApplication, which would wait for every
    // picture still being made on Qt's pool.
    ProcessEnd processEnd([] {
        return std::vector<QThreadPool*>{QThreadPool::globalInstance(), &Library::shared().threads()};
    });
    const Result<QString> socket =
        automated ? Result<QString>(QString()) : SingleInstance::defaultSocketPath();
    if (!socket) {
        // The application still runs; later starts and the toggle command just will not find it
        // through the socket (the guard and the lock still keep a second one from running).
        qCWarning(shellLog).noquote() << "no private folder for the instance socket:"
                                      << QString::fromStdString(socket.error().describe());
    }
    SingleInstance instance(socket ? *socket : QString(), automated ? QString() : InstanceLock::defaultFile());
    // One library, one instance: a second settings folder (another XDG_CONFIG_HOME) does not
    // make a second Lumivid on the same reels.
    if (!automated) instance.guardLibrary(QFile::decodeName(LibraryFolders::root().c_str()));
    switch (automated ? SingleInstance::Claim::claimed : instance.claim()) {
        case SingleInstance::Claim::claimed: break;
        case SingleInstance::Claim::handedOver:
            qCInfo(shellLog) << "Lumivid is already running; it was asked to come forward";
            return 0;
        case SingleInstance::Claim::notAnswering:
            // Ending in silence would look like a start that did nothing.
            qCWarning(shellLog) << "Lumivid is already running at" << instance.socketPath()
                                << "but did not answer; not starting a second one";
            std::fputs(
                "Lumivid is already running but does not answer. Quit it (or end its process) and "
                "start Lumivid again.\n",
                stderr);
            return 1;
        case SingleInstance::Claim::runningElsewhere:
            // Its socket is in another session's runtime folder: it can be neither asked to come
            // forward nor run beside, on the same library and settings.
            qCWarning(shellLog) << "Lumivid is already running in another session of this user; not starting a "
                                   "second one";
            std::fputs(
                "Lumivid is already running in another session of this user. Quit it there (or end its process) "
                "and start Lumivid again.\n",
                stderr);
            return 1;
        case SingleInstance::Claim::libraryInUse:
            // Another Lumivid of this user, with settings of its own, works on this library:
            // logged and said, with the library's folder and the process.
        case SingleInstance::Claim::cannotGuard:
            // None was found, but none could be kept from starting beside this one either: what
            // is wrong with the lock file, and where it is, has been logged and is said here.
            std::fputs((instance.problem() + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
            return 1;
    }
    AppLook::install();
    QApplication::setWindowIcon(AppIcon::icon());

    Navigation navigation;
    // The application's shared objects, made here and handed to everything below.
    Library& library = Library::shared();
    SettingsStore& store = SettingsStore::shared();
    Toaster& toaster = Toaster::shared();
    // The recorder over them, for a run with windows; it ends after the application object that
    // drives it and before the QApplication, as its panels are widgets.
    std::optional<ApplicationRecorder> recorder;
    if (!windowless) recorder.emplace(library, store, toaster);
    LumividApp app(library, navigation, store, toaster,
                   platformServices(recorder ? &recorder->controller() : nullptr));
    QObject::connect(&instance, &SingleInstance::activationRequested, &app, &LumividApp::showMainWindow);
    QObject::connect(&instance, &SingleInstance::toggleRecordingRequested, &app,
                     [&app] { app.toggleRecording(LumividApp::ToggleAsker::command); });
    app.start(!windowless);
    // Did finish launching: the launch task begins once the event loop runs.
    QTimer::singleShot(0, &app, [&app] { app.launchTask(); });
    const int status = QApplication::exec();
    // What follows is the objects' end and the background work they wait for.
    qCInfo(shellLog) << "the event loop has ended";
    processEnd.setStatus(status);
    return status;
}

LumividApp::LumividApp(Library& library, Navigation& navigation, SettingsStore& store, Toaster& toaster,
                       Services services, QObject* parent)
    : QObject(parent),
      library_(library),
      navigation_(navigation),
      store_(store),
      toaster_(toaster),
      services_(std::move(services)) {
    // Before the first thumbnail: its camera bubble stays clear of the smallest card's length.
    library_.pictures().setSmallestCard(ReelGrid::smallestCard());
    if (!services_.recorder) services_.recorder = std::make_unique<UnavailableRecorder>(toaster_);
    if (!services_.renderRuns) {
        ownRenderRuns_ = std::make_unique<RenderRuns>();
        services_.renderRuns = ownRenderRuns_.get();
    }
    if (!services_.settingsProgram) services_.settingsProgram = LinuxPlatform::makeSettingsProgram();
    if (!services_.runHook) {
        services_.runHook = [this](const LaunchHookChoice& hook) {
            if (hook.hook == LaunchHook::uiTest) {
                runUiSelfTest(hook.value);
            } else if (hook.hook == LaunchHook::demo) {
                runReelDemo(hook.value);
            } else {
                runBuiltInHook(hook);
            }
        };
    }
    if (!services_.runSnapshots) {
        services_.runSnapshots = [this](const std::string& dir) { runSnapshotTour(dir); };
    }
    if (!services_.finishUpdater) {
        services_.finishUpdater = [](std::function<void()> done) {
            pivora::Pivora::updater().finishBeforeQuit(std::move(done));
        };
    }
    if (!services_.endEventLoop) services_.endEventLoop = [this] { QCoreApplication::exit(exitStatus_); };
    // Notices kept beside recovery copies are looked for where the copies are.
    if (!services_.recoveryCopies) services_.recoveryCopies = RecoveryOffer::applicationCopies(library_);
    quitNotices_ = std::make_unique<QuitNotices>(toaster_, store_, services_.recoveryCopies->folders());
    trayMenu_ = std::make_unique<TrayMenu>(*services_.recorder, library_, navigation_,
                                           TrayMenu::Actions{[this] { openSettings(); }, [this] { askToQuit(); }});
    windowRecorderMenu_ = std::make_unique<TrayMenu>(*services_.recorder, library_, navigation_,
                                                     TrayMenu::Actions{[this] { openSettings(); }, [this] { askToQuit(); }},
                                                     nullptr, TrayMenu::Keys::leftToWindowMenus);
    settingsContext_ =
        std::make_unique<AppSettingsContext>(library_, store_, navigation_, [this] { return openDesktopSettings(); },
                                             // On X11 there is no permission to grant anywhere. The
                                             // session alone: the input devices are not probed on
                                             // each showing of Storage.
                                             [this] { return sessionKind() == SessionKind::wayland; });
    navigation_.follow(library_);
    // The recorder sits below the shell: what it asks for reaches the navigation from here.
    connect(services_.recorder.get(), &RecorderControls::screenAccessNeeded, &navigation_, [this] {
        qCInfo(shellLog) << "recording asked for without screen access: the permission sheet shows";
        navigation_.setShowPermissionSheet(true);
    });
    connect(services_.recorder.get(), &RecorderControls::reelRecorded, &navigation_,
            [this](const Project& reel) { navigation_.setOpenProject(reel); });
    WindowOpener::open() = [this] { showMainWindow(); };
    // Settings that cannot be kept on disk are said once; the log has the file and the cause.
    connect(&store_, &SettingsStore::problemFound, this, [this] { showSettingsProblem(); });

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only where a window can show what it says: a windowless run asks the desktop nothing.
        if (state == Qt::ApplicationActive && started_) library_.screenAccess().refreshScreenAccess();
    });
    // The sheets and a newly opened reel need the main window; one that was closed is made anew
    // (the recorder's own notice only raises a window that is still open).
    const auto needWindow = [this](bool needed) {
        // The flags before the window: while quitting, the window may be half destroyed (its
        // editor's last save reports to the library, which renames the open reel), and its
        // pointer must not be read then.
        if (!needed || !started_ || quitting_ || finished_) return;
        if (!mainWindow_) showMainWindow();
    };
    connect(&navigation_, &Navigation::showPermissionSheetChanged, this, needWindow);
    connect(&navigation_, &Navigation::showWelcomeChanged, this, needWindow);
    connect(&navigation_, &Navigation::openProjectChanged, this,
            [this, needWindow] { needWindow(navigation_.openProject().has_value()); });
    // However the application is asked to end, a recording is finished and the open reel saved.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &LumividApp::prepareToQuit);
    // The session ending: the recording's files and its reel are on disk before the session
    // manager's answer, whether or not the session then really ends.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        services_.recorder->finishNow();
        library_.waitForBackgroundWork();
    });
}

LumividApp::~LumividApp() {
    if (WindowOpener::open()) WindowOpener::open() = nullptr;
    delete mainWindow_.data();
}

void LumividApp::showSettingsProblem() {
    if (store_.problem().isEmpty() || std::exchange(settingsProblemShown_, true)) return;
    toaster_.show(store_.problem(), QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

void LumividApp::start(bool withWindow) {
    // The updater keeps its choices in the store: one owner of the settings file, which is never
    // read or written on this thread, nor opened when it is no settings file (a FIFO, a device).
    const std::shared_ptr<pivora::UpdaterSettings> updaterSettings = std::make_shared<StoreUpdaterSettings>(store_);
    pivora::Pivora::useSettings(updaterSettings);
    pivora::Pivora::useReducedMotion(reducedMotion);
    pivora::Pivora::start(Brand::colors());
    // An update's relaunch ends the application as Quit does.
    pivora::Pivora::updater().setTerminate([self = QPointer<LumividApp>(this)] {
        if (self) {
            self->quit();
        } else {
            QCoreApplication::quit();
        }
    });
    if (!withWindow) return;
    quitSignals_ = std::make_unique<QuitSignals>();
    connect(quitSignals_.get(), &QuitSignals::quitRequested, this, &LumividApp::quit);
    started_ = true;
    trayIcon_ = std::make_unique<TrayIcon>(*services_.recorder, *trayMenu_);
    describeRecordingDesk();
    connect(&library_.screenAccess(), &ScreenAccessModel::hasScreenAccessChanged, this,
            &LumividApp::describeRecordingDesk);
    showMainWindow();
    showSettingsProblem();
    // What the last run had to say as it quit, when no window was left to say it in.
    quitNotices_->showKept();
}

void LumividApp::launchTask(const EnvironmentLookup& environment) {
    runLaunchTask(environment, LaunchSteps{
                                   services_.runHook,
                                   [this, &environment] {
                                       // The window opens at once and fills in when the scan is
                                       // in; the snapshot tour photographs the list, so it waits.
                                       if (environment("LUMIVID_SNAPSHOT_DIR")) {
                                           library_.scans().reload();
                                       } else {
                                           library_.scans().reloadInBackground();
                                       }
                                   },
                                   [this] { installHotKey(); },
                                   services_.runSnapshots,
                                   [this] { offerWelcome(); },
                               });
}

void LumividApp::runUiSelfTest(const std::string& dir) {
    UiSelfTest::Shell shell;
    shell.library = &library_;
    shell.store = &store_;
    shell.toaster = &toaster_;
    shell.runs = services_.renderRuns;
    shell.openProject = [this] { return navigation_.openProject(); };
    shell.setOpenProject = [this](std::optional<Project> reel) { navigation_.setOpenProject(std::move(reel)); };
    // Quit as the menu does, so the test's end is the user's end; only the status is the test's.
    shell.quit = [this](int status) {
        exitStatus_ = status;
        quit();
    };
    UiSelfTest::run(dir, std::move(shell), processEnvironment, this);
}

void LumividApp::toggleRecording(ToggleAsker asker) {
    const RecorderControls::Phase before = services_.recorder->phase();
    toggleRecorder(*services_.recorder);
    qCInfo(shellLog, "start or stop asked by %s: the recorder was %s, is %s",
           asker == ToggleAsker::command ? "lumivid --toggle-recording" : "the hot key", phaseName(before),
           phaseName(services_.recorder->phase()));
}

void LumividApp::installHotKey() {
    if (services_.hotKey) services_.hotKey->setBindingObserver([this] { hotKeyBindingChanged(); });
    installingHotKey_ = true;
    hotKeyInstalled_ = HotKeySetup::install(
        services_.hotKey.get(), [this] { toggleRecording(ToggleAsker::hotKey); },
        [this](const QString& message) { showHotKeyProblem(message); });
    installingHotKey_ = false;
    hotKeyBindingChanged();
}

void LumividApp::hotKeyBindingChanged() {
    if (!services_.hotKey) return;
    const HotKeyBinding& binding = services_.hotKey->binding();
    settingsContext_->setRecorderHotKey(binding);
    library_.recorderKey().setBinding(binding);
    if (binding.state != HotKeyBinding::State::refused || installingHotKey_ || !hotKeyInstalled_) return;
    // A desktop that answers after the key was installed (its shortcuts portal) said no.
    hotKeyInstalled_ = false;
    showHotKeyProblem(HotKeySetup::refusalMessage(binding));
}

void LumividApp::showHotKeyProblem(const QString& message) {
    if (std::exchange(hotKeyFailureShown_, true)) return;
    toaster_.show(message, QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

void LumividApp::offerWelcome() {
    if (!isFirstRun(store_)) return;
    navigation_.openWelcomeTour();
}

void LumividApp::runSnapshotTour(const std::string& dir) {
    SnapshotTour::Windows windows{
        [this]() -> QWidget* { return mainWindow_.data(); },
        [this]() -> LibraryView* { return mainWindow_ ? mainWindow_->rootView()->libraryView() : nullptr; },
        [this]() -> QWidget* { return mainWindow_ ? mainWindow_->rootView()->editorView() : nullptr; },
        [this](std::optional<Project> reel) { navigation_.setOpenProject(std::move(reel)); },
        [this](std::optional<int> page) {
            if (page) navigation_.setWelcomeStep(*page);
            navigation_.setShowWelcome(page.has_value());
        },
        [this](bool show) { navigation_.setShowPermissionSheet(show); },
        [this] { openSettings(); },
        [this]() -> QWidget* { return settings_.get(); },
        [this](int status) {
            // Quit winds everything down as the menu's Quit does; only the status is the tour's.
            exitStatus_ = status;
            quit();
        },
    };
    SnapshotTour::run(dir, std::move(windows), {library_, store_, toaster_, services_.recordingController});
}

void LumividApp::runReelDemo(const std::string& dir) {
    ReelDemo::Shell shell{
        [this]() -> QWidget* { return mainWindow_.data(); },
        [this](const Project& reel) { navigation_.setOpenProject(reel); },
        // At once, without the quit sequence: it would save the open reel into the library the
        // walkthrough has just removed. The settings it put back are written first: the store
        // writes on a thread of its own, a moment after each change.
        [this](int status) {
            store_.flush();
            std::fflush(nullptr);
            std::_Exit(status);
        },
    };
    ReelDemo::run(dir, std::move(shell), {library_, store_, toaster_, walkthroughLibrary()});
}

MainWindow* LumividApp::mainWindow() const { return mainWindow_.data(); }

void LumividApp::showMainWindow() {
    if (!mainWindow_) {
        MainMenu::Actions menu{
            [this] {
                openSettings();
                settings_->tabs()->setCurrentWidget(settings_->about());
            },
            [this] { openSettings(); },
            [this] { askToQuit(); },
            [](QObject* parent) { return pivora::PivoraCommands::checkForUpdatesAction(parent); },
        };
        // One object for the application's life: its copies share the list of which reels have
        // one, so a later window finds it made, and it hears of every copy the editors write.
        if (!services_.recoveryCopies) services_.recoveryCopies = RecoveryOffer::applicationCopies(library_);
        const RecoveryCopies recovery = *services_.recoveryCopies;
        RootView::Sheets sheets{[this](QWidget* parent) { return makePermissionSheet(parent); },
                                [this](QWidget* parent) { return makeWelcomeSheet(parent); }, recovery, {}};
        mainWindow_ =
            new MainWindow(library_, navigation_, toaster_, store_, *services_.recorder, windowRecorderMenu_.get(),
                           EditorModelSession::factory(
                               navigation_, [this] { return EditorServices::platform(library_, store_, toaster_); },
                               *services_.renderRuns, recovery, &library_),
                           std::move(sheets), std::move(menu));
        connect(mainWindow_->rootView(), &RootView::recordRequested, services_.recorder.get(),
                &RecorderControls::openBar);
        mainWindow_->setCloseNotice({[this] { return !toldWindowComesBack_ && !trayShown(); },
                                     [this] { toldWindowComesBack_ = true; }, [this] { askToQuit(); }});
    }
    WindowOpener::showMain();
}

QWidget* LumividApp::makePermissionSheet(QWidget* parent) {
    auto* view = new PermissionView(
        library_.screenAccess(), [this] { return openDesktopSettings(); }, desktopAccess(), parent);
    connect(view, &PermissionView::dismissRequested, &navigation_,
            [this] { navigation_.setShowPermissionSheet(false); });
    return view;
}

QWidget* LumividApp::makeWelcomeSheet(QWidget* parent) {
    HeroPermission::Actions actions{[this] { library_.screenAccess().requestScreenAccess(); },
                                    [this] { return openDesktopSettings(); }};
    const ReelWelcomeView::RecorderKeyText key{library_.recorderKey().text(), library_.recorderKey().bound()};
    auto* tour = new ReelWelcomeView(navigation_.welcomeStep(), library_.screenAccess(), store_, std::move(actions),
                                     desktopAccess(), key, parent);
    navigation_.follow(*tour);
    // "Start Recording" does what it says once the tour has closed: the recording bar, or the
    // permission sheet where recording is not allowed yet.
    connect(tour, &ReelWelcomeView::recordRequested, services_.recorder.get(), &RecorderControls::openBar,
            Qt::QueuedConnection);
    return tour;
}

void LumividApp::describeRecordingDesk() {
    const DesktopAccess desktop = desktopAccess();
    RecordingDesk::Facts facts;
    if (desktop.session == SessionKind::wayland) {
        // The desktop shares our windows with its screen: the bar steps aside while it records.
        facts.barStepsAside = true;
        // Clicks take the pointer's place from the portal and the buttons from the input devices.
        facts.clicksRecorded = desktop.input.allowed() && library_.screenAccess().tellsPointer();
    }
    facts.tray = QSystemTrayIcon::isSystemTrayAvailable();
    library_.recordingDesk().setFacts(facts);
}

bool LumividApp::trayShown() const {
    if (services_.trayShown) return services_.trayShown();
    return trayIcon_ && trayIcon_->isShown();
}

SessionKind LumividApp::sessionKind() const {
    return services_.desktop ? services_.desktop().session : currentSessionKind();
}

DesktopAccess LumividApp::desktopAccess() const {
    return services_.desktop ? services_.desktop() : DesktopAccess::current();
}

Status LumividApp::openDesktopSettings() {
    Status opened = services_.settingsProgram->openScreenRecordingPage();
    if (!opened) {
        qCWarning(shellLog).noquote() << "The desktop's settings did not open:"
                                      << QString::fromStdString(opened.error().cause);
    }
    return opened;
}

void LumividApp::openSettings() {
    if (!settings_) settings_ = std::make_unique<SettingsView>(*settingsContext_, store_);
    settings_->showCentredOn(mainWindow_.data());
}

void LumividApp::quit() {
    if (std::exchange(quitting_, true) || finished_) return;
    qCInfo(shellLog) << "quitting";
    // The application looks gone at once; the work below may take a few seconds, and what it
    // has to say waits for the next start.
    quitNotices_->keep();
    if (mainWindow_) mainWindow_->hide();
    if (settings_) settings_->hide();
    trayIcon_.reset();
    // Renders stop first; each removes its unfinished file, and an older file of the same
    // name stays as it was.
    services_.renderRuns->stopBeforeQuit([self = QPointer<LumividApp>(this)] {
        if (self) self->quitAfterRenders();
    });
}

void LumividApp::askToQuit() {
    if (quitting_ || finished_) return;
    if (mainWindow_ && !mainWindow_->rootView()->leaveEditor([self = QPointer<LumividApp>(this)] {
            if (self) self->askToQuit();
        })) {
        // The question is asked over the window; it comes forward if it was away.
        showMainWindow();
        return;
    }
    quit();
}

void LumividApp::quitAfterRenders() {
    services_.recorder->finishBeforeQuit([self = QPointer<LumividApp>(this)] {
        if (self) self->quitAfterRecorder();
    });
}

void LumividApp::quitAfterRecorder() {
    // Closing the window closes the editor session, which writes a change still waiting for
    // its debounced save.
    delete mainWindow_.data();
    qCInfo(shellLog) << "quitting: the windows are closed, the open reel saved";
    library_.finishBeforeQuit([self = QPointer<LumividApp>(this)] {
        if (self) self->quitAfterLibrary();
    });
}

void LumividApp::quitAfterLibrary() {
    qCInfo(shellLog) << "quitting: the library's work is wound down";
    services_.finishUpdater([self = QPointer<LumividApp>(this)] {
        if (self) self->quitAfterUpdater();
    });
}

void LumividApp::quitAfterUpdater() {
    finished_ = true;
    qCInfo(shellLog) << "quitting: everything is wound down";
    services_.endEventLoop();
}

void LumividApp::prepareToQuit() {
    if (std::exchange(finished_, true)) return;
    quitNotices_->keep();
    services_.renderRuns->stopNow();
    services_.recorder->finishNow();
    delete mainWindow_.data();
    // The pictures not started are dropped and the other requests waited for here (a picture
    // still being made is left to the end of the process, see ProcessEnd); the updater checks
    // its staged copy on its own as the application ends.
    library_.finishBeforeQuit({});
    library_.waitForWritesBeforeQuit();
}

}  // namespace lumivid
