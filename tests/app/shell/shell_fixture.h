#pragma once

#include <QApplication>
#include <QDeadlineTimer>

#include <filesystem>
#include <memory>

#include "app/library_model/library.h"
#include "app/library_model/library_scans.h"
#include "app/library_model/reel_list.h"
#include "app/library_model/screen_access_model.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "app/shell/lumivid_app.h"
#include "app/shell/navigation.h"
#include "core/model/project.h"
#include "core/model/project_info.h"
#include "core/model/recovery_copies.h"
#include "e2e/hooks/fake_environment.h"
#include "platform/desktop/fake_file_manager.h"
#include "platform/desktop/fake_settings_program.h"
#include "platform/desktop/fake_trash.h"
#include "platform/hot_key/fake_global_hot_key.h"
#include "platform/screen/fake_screen_access.h"
#include "shell/fake_recorder.h"
#include "shell_support.h"
#include "support/temp_dir.h"

namespace lumivid::test {

namespace fs = std::filesystem;

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    QByteArray old_;
    bool had_ = false;
};

// A library in a fresh folder with the platform's fakes, an empty preferences store, a toaster
// of its own, and the application built on them with a fake recorder and hot key.
class ShellHarness {
public:
    ShellHarness()
        : libraryDir_("LUMIVID_LIBRARY_DIR", QByteArray::fromStdString((dir_.path() / "library").string())),
          screen_(std::make_shared<FakeScreenAccess>()) {
        LibraryServices services;
        services.screenAccess = screen_;
        services.trash = std::make_shared<FakeTrash>(dir_.path() / "trash");
        services.fileManager = std::make_shared<FakeFileManager>();
        services.settings = &store_;
        // As the application's: its scans tell the copies which reels hold one beside them.
        services.recoveryCopies = recoveryCopies_;
        library_ = std::make_unique<Library>(services);
        // As the application's start leaves it before the user opens a reel: the copies' folder
        // listed, so a reel without a copy opens at once.
        recoveryCopies_.list();
    }
    ~ShellHarness() {
        app_.reset();
        QApplication::processEvents();
    }

    // The application, made on first use; `hooks` records the automation hooks run.
    LumividApp& app() {
        if (!app_) {
            auto recorder = std::make_unique<FakeRecorder>();
            recorder_ = recorder.get();
            auto hotKey = std::make_unique<FakeGlobalHotKey>();
            hotKey_ = hotKey.get();
            if (hotKeyFailure) hotKey_->grabFailure = Error{ErrorDomain::platform, "taken", "BadAccess"};
            auto settingsProgram = std::make_unique<FakeSettingsProgram>();
            settingsProgram_ = settingsProgram.get();
            LumividApp::Services services;
            services.recorder = std::move(recorder);
            services.hotKey = std::move(hotKey);
            services.settingsProgram = std::move(settingsProgram);
            services.runHook = [this](const LaunchHookChoice& hook) { hooks.push_back(hook); };
            services.runSnapshots = [this](const std::string& dir) { snapshots.push_back(dir); };
            services.finishUpdater = [this](std::function<void()> done) { updaterDone = std::move(done); };
            services.endEventLoop = [this] { ++eventLoopEnds; };
            services.recoveryCopies = recoveryCopies();
            // A desktop with a display, whatever the environment running the tests has.
            services.desktop = [this] { return desktop; };
            services.trayShown = [this] { return trayShown; };
            app_ = std::make_unique<LumividApp>(*library_, navigation_, store_, toaster_, std::move(services));
        }
        return *app_;
    }

    Library& library() { return *library_; }
    // Runs the launch task as the event loop's start does and waits until the library's scan,
    // which runs off the main thread, has brought its list.
    void launchAndLoad() {
        app().launchTask(lookupIn({}));
        const QDeadlineTimer deadline(20000);
        while (library_->scans().isLoading() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // What the application and its library keep their preferences in and tell the user through.
    SettingsStore& store() { return store_; }
    Toaster& toaster() { return toaster_; }
    // The session the application is told it runs in.
    DesktopAccess desktop;
    // The desktop shows the tray icon (most do; the offscreen platform has no tray).
    bool trayShown = true;
    // Where the application keeps the edits of saves that failed at close: one object, whose
    // copies share what it knows of the folder, as the application's do; the library's too.
    RecoveryCopies recoveryCopies() const { return recoveryCopies_; }
    Navigation& navigation() { return navigation_; }
    FakeRecorder& recorder() {
        app();
        return *recorder_;
    }
    FakeGlobalHotKey& hotKey() {
        app();
        return *hotKey_;
    }
    FakeScreenAccess& screen() { return *screen_; }
    FakeSettingsProgram& settingsProgram() {
        app();
        return *settingsProgram_;
    }
    fs::path root() const { return dir_.path() / "library"; }

    // A reel folder the scan accepts: any bytes as raw.mov and a valid project file.
    // `daysAgo` sets its creation date, which orders the library (newest first).
    Project writeReel(const std::string& day, const std::string& name, int daysAgo = 0) {
        const fs::path folder = root() / day / "10.00.00";
        fs::create_directories(folder);
        writeFile(folder / "raw.mov", "movie");
        ProjectInfo info;
        info.name = name;
        info.duration = 10;
        info.width = 320;
        info.height = 180;
        info.created = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) -
                       std::chrono::hours(24 * daysAgo);
        const Project project(folder, info);
        EXPECT_TRUE(project.save());
        return project;
    }

    bool hotKeyFailure = false;
    // The quit's call to wind the updater down, waiting for the test to answer it.
    std::function<void()> updaterDone;
    int eventLoopEnds = 0;
    std::vector<LaunchHookChoice> hooks;
    std::vector<std::string> snapshots;

private:
    IsolatedSettings settings_;
    SettingsStore store_;
    Toaster toaster_;
    TempDir dir_;
    RecoveryCopies recoveryCopies_{{dir_.path() / "recovery"}, RecoveryCopies::Beside::allowed};
    ScopedVariable libraryDir_;
    std::shared_ptr<FakeScreenAccess> screen_;
    std::unique_ptr<Library> library_;
    Navigation navigation_;
    std::unique_ptr<LumividApp> app_;
    FakeRecorder* recorder_ = nullptr;
    FakeGlobalHotKey* hotKey_ = nullptr;
    FakeSettingsProgram* settingsProgram_ = nullptr;
};

}  // namespace lumivid::test
