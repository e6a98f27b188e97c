#pragma once

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/hooks/launch_hooks.h"
#include "app/library/permission_steps.h"
#include "core/common/error.h"
#include "core/model/recovery_copies.h"

namespace lumivid {

class AppSettingsContext;
class GlobalHotKey;
class QuitNotices;
class QuitSignals;
class Library;
class MainWindow;
class Navigation;
class RecorderControls;
class RecordingController;
class RenderRuns;
class SettingsContext;
class SettingsProgram;
class SettingsStore;
class SettingsView;
class Toaster;
class TrayIcon;
class TrayMenu;

// The application object: its windows (the main window "main", Settings), the tray and its
// menu, and the start-up sequence with what replaces it in the automation modes.
//
// Launching, in order:
//  1. a request on the command line (`--toggle-recording`, `--help`, `--version`) is answered
//     without the application's windows, and the process ends: `lumivid --toggle-recording`
//     asks the running instance to start or stop a recording, as the hot key does;
//  2. point the library at a fixture folder for the snapshot tour and the scripted walkthrough
//     (libraryRedirection);
//  3. a second start hands over to the running instance, which comes forward, and ends;
//  4. the application object is made: kit started, tray and main window shown, screen access
//     asked again whenever the application becomes active;
//  5. the launch task on the running event loop (see runLaunchTask).
// Closing the main window leaves the application running; it comes back from the tray, a
// second start or a menu.
class LumividApp : public QObject {
    Q_OBJECT

public:
    // What the application drives of the desktop and of its neighbours beyond what the library
    // already holds (screen access, the file manager); tests pass fakes. The recorder's asks
    // (the permission sheet, a finished reel to open) go to the navigation.
    struct Services {
        std::unique_ptr<RecorderControls> recorder;
        // The recording controller behind `recorder`, whose panels the screenshot tour stages;
        // none when null (the tour then has no recorder images).
        RecordingController* recordingController = nullptr;
        // Where renders run (the Render sheet's, the UI self-test's), stopped first when
        // quitting; one of this application object's own when null.
        RenderRuns* renderRuns = nullptr;
        std::unique_ptr<GlobalHotKey> hotKey;  // null: no hot key on this desktop
        // What every "Open Settings" button opens; the desktop's own when null.
        std::unique_ptr<SettingsProgram> settingsProgram;
        // Runs an automation hook; the built-in hooks when empty.
        std::function<void(const LaunchHookChoice&)> runHook;
        // Runs the screenshot tour; none in this build when empty.
        std::function<void(const std::string& dir)> runSnapshots;
        // Winds the updater down before the end and calls back; the kit's own when empty.
        std::function<void(std::function<void()> done)> finishUpdater;
        // Ends the event loop, the last step of quitting; QCoreApplication::quit when empty.
        std::function<void()> endEventLoop;
        // Where the edits of a save that failed at close are kept; the library's when empty
        // (RecoveryOffer::applicationCopies).
        std::optional<RecoveryCopies> recoveryCopies;
        // This session's desktop (is there a display to record at all?), which the permission
        // sheet and the welcome tour both describe; DesktopAccess::current when empty.
        std::function<DesktopAccess()> desktop;
        // Whether the desktop shows Lumivid's tray icon, where a closed window leaves Lumivid in
        // sight; the tray icon's own answer when empty.
        std::function<bool()> trayShown;
    };

    // Everything the process does; main() only calls this.
    static int main(int argc, char** argv);

    // The value LUMIVID_LIBRARY_DIR takes for the automation modes, or none to leave it as it
    // is: LUMIVID_SNAPSHOT_DIR's "library" sub-folder, overruled by `temporaryFolder`'s
    // "lumivid-demo-library" when LUMIVID_DEMO_DIR is present too. Paths are joined as paths.
    // The walkthrough's is the stem of the fresh folder made for each run (…-XXXXXX, mkdtemp).
    static std::optional<std::string> libraryRedirection(const EnvironmentLookup& environment,
                                                         const std::filesystem::path& temporaryFolder);

    // The desktop's own services, with the recorder run by `recordingController`, which
    // outlives the application object. None for the runs that never show a window (the headless
    // render, the export self-test): they then have no recorder and no hot key, and ask the
    // desktop's portals nothing.
    static Services platformServices(RecordingController* recordingController);

    // Everything below the shell tells the user through `toaster` and keeps its preferences in
    // `store`; the real ones are made by main() alone.
    LumividApp(Library& library, Navigation& navigation, SettingsStore& store, Toaster& toaster, Services services,
               QObject* parent = nullptr);
    ~LumividApp() override;

    // Did finish launching: starts the kit and shows the main window (unless `withWindow` is
    // false, for the automation hooks that draw nothing).
    void start(bool withWindow = true);
    // Runs on the event loop once the application has started; reads the environment afresh.
    void launchTask(const EnvironmentLookup& environment = processEnvironment);

    // The main window, made anew when none is open, brought forward.
    void showMainWindow();
    MainWindow* mainWindow() const;
    void openSettings();
    SettingsView* settingsWindow() const { return settings_.get(); }
    // The desktop's settings on screen sharing and privacy, for the buttons that offer them; a
    // failure is logged here and its message is for the button's view to show.
    Status openDesktopSettings();
    // This session's desktop as the permission sheet and the welcome tour describe it.
    DesktopAccess desktopAccess() const;
    // The session's kind only, without the input devices' check desktopAccess() makes.
    SessionKind sessionKind() const;
    // The desktop shows Lumivid's tray icon.
    bool trayShown() const;
    // Quit Lumivid (the menu, Ctrl+Q, the tray, a signal, an update's relaunch), without
    // blocking the event loop: the windows hide at once; renders under way are stopped (their
    // unfinished files removed); a recording is stopped and waited for
    // until its files are finished and its reel registered; the main window closes, which saves
    // the open reel; the library's and the updater's background work winds down; then the event
    // loop ends. Asking again meanwhile changes nothing.
    void quit();
    // Quit as the user asks for it (the menu, Ctrl+Q, the tray): an open reel whose edits can be
    // kept nowhere is asked about first, and Lumivid quits once the user has chosen. A signal or
    // an update's relaunch cannot wait for an answer and quits at once.
    void askToQuit();
    bool isQuitting() const { return quitting_; }
    // What an end that bypassed quit() does (aboutToQuit, the session's end), blocking, once:
    // the same steps, waited for on this thread.
    void prepareToQuit();

    // Who asked to start or stop a recording, for the log.
    enum class ToggleAsker { hotKey, command };
    // What the hot key and `lumivid --toggle-recording` do: a recording starts (the bar opens),
    // or the one under way stops.
    void toggleRecording(ToggleAsker asker);

    RecorderControls& recorder() const { return *services_.recorder; }
    TrayMenu& trayMenu() const { return *trayMenu_; }
    bool hotKeyInstalled() const { return hotKeyInstalled_; }

private:
    // Tells the library what a recording does on this desktop (RecordingDesk), for its
    // first-run steps: again once the screen-sharing portal has said how it shares the pointer.
    void describeRecordingDesk();
    void installHotKey();
    // The desktop answered about the hot key, or its user changed the key there.
    void hotKeyBindingChanged();
    void showHotKeyProblem(const QString& message);
    // The LUMIVID_UI_TEST hook, which drives this application's library, window and editor.
    void runUiSelfTest(const std::string& dir);
    // The settings store's problem as a toast, once a run.
    void showSettingsProblem();
    void offerWelcome();
    // The screenshot tour over this application's windows.
    void runSnapshotTour(const std::string& dir);
    void runReelDemo(const std::string& dir);
    // The steps of quit(), each started when the one before has finished.
    void quitAfterRenders();
    void quitAfterRecorder();
    void quitAfterLibrary();
    void quitAfterUpdater();
    QWidget* makePermissionSheet(QWidget* parent);
    QWidget* makeWelcomeSheet(QWidget* parent);

    Library& library_;
    Navigation& navigation_;
    SettingsStore& store_;
    Toaster& toaster_;
    Services services_;
    // The renders' home when none was handed in; outlives the windows whose renders it runs.
    std::unique_ptr<RenderRuns> ownRenderRuns_;
    std::unique_ptr<TrayMenu> trayMenu_;
    // The same menu in the main window's menu bar, without the keys the window's menus own.
    std::unique_ptr<TrayMenu> windowRecorderMenu_;
    std::unique_ptr<TrayIcon> trayIcon_;
    std::unique_ptr<AppSettingsContext> settingsContext_;
    std::unique_ptr<SettingsView> settings_;
    std::unique_ptr<QuitSignals> quitSignals_;
    std::unique_ptr<QuitNotices> quitNotices_;
    QPointer<MainWindow> mainWindow_;
    bool hotKeyInstalled_ = false;
    bool hotKeyFailureShown_ = false;
    bool installingHotKey_ = false;  // a refusal while installing is reported by the install
    bool settingsProblemShown_ = false;
    bool quitting_ = false;  // quit() has begun
    bool finished_ = false;  // the windows are closed and the background work wound down
    bool started_ = false;   // with windows: the automation hooks that draw nothing have none
    bool toldWindowComesBack_ = false;  // told, once a run, how a window closed without a tray returns
    int exitStatus_ = 0;     // the status the event loop ends with (a hook's verdict)
};

}  // namespace lumivid
