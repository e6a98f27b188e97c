/*
 * Drives the application shell through a ShellHarness that holds a fake recorder, hot key, screen,
 * settings program, toaster and settings store, and records hooks, snapshots, event loop ends and
 * the updater's completion. Each test builds a fresh harness and calls start() to get the main
 * window, or launchTask() with a variable lookup for the start-up steps, or both. It lets queued
 * events run with test::settle() before reading windows, navigation state, Settings texts or the
 * recorder's calls. The groups cover the launch, the life of the main window, the menus, keyboard
 * focus, the desktop settings buttons, the Settings window and the staged quit. In the quit tests
 * the updater's completion must be called by the test before the event loop counts as ended.
 */
#include <QApplication>

#include <QDeadlineTimer>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <utility>

#include <gtest/gtest.h>

#include "app/library/empty_library_view.h"
#include "app/library/library_view.h"
#include "app/library/numbered_steps.h"
#include "app/library/permission_steps.h"
#include "app/library/permission_view.h"
#include "app/library/record_button.h"
#include "app/library_model/recorder_key.h"
#include "app/library_model/recording_desk.h"
#include "app/polish/manual_clock.h"
#include "app/polish/toaster.h"
#include "app/settings/general_tab.h"
#include "app/settings/settings_view.h"
#include "app/settings/storage_tab.h"
#include "app/shell/main_window.h"
#include "app/shell/quit_notices.h"
#include "app/shell/root_view.h"
#include "app/shell/tray_menu.h"
#include "app/shell/window_opener.h"
#include "app/theme/dark_button.h"
#include "app/theme/alert_view.h"
#include "app/theme/failure_note.h"
#include "app/theme/ink.h"
#include "app/theme/key_cap.h"
#include "app/theme/sheet.h"
#include "app/welcome/hero_permission.h"
#include "app/welcome/reel_welcome_view.h"
#include "app/welcome/welcome_flow.h"
#include "focus_walk.h"
#include "library/library_fixtures.h"
#include "platform/common/session_kind.h"
#include "platform/pointer/input_access.h"
#include "shell/shell_fixture.h"
#include "shell_support.h"
#include "support/wait_until.h"

namespace lumivid {
namespace {

using Phase = RecorderControls::Phase;
using test::IsolatedSettings;
using test::lookupIn;

// start() alone builds the main window at its minimum and default sizes. The library load, hot key
// and welcome tour are checked only after launchAndLoad, which runs once a reel is on disk.
TEST(LumividAppLaunch, FirstRunShowsTheMainWindowAndTheWelcomeTourOnItsFirstPage) {
    test::ShellHarness shell;
    LumividApp& app = shell.app();
    app.start();
    test::settle();
    MainWindow* window = app.mainWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->windowTitle(), "Lumivid");
    EXPECT_EQ(window->minimumSize(), QSize(1100, 700));
    EXPECT_EQ(window->size(), QSize(1320, 840));
    test::saveShot(window, "main-window");

    // Exactly one reel is written before the load, so a project count of 1 shows that the scan
    // found it and its result came back.
    shell.writeReel("2026-12-14", "Demo");
    // The scan runs off the main thread; its list arrives through the event loop.
    shell.launchAndLoad();
    EXPECT_TRUE(shell.library().reels().hasLoaded());
    EXPECT_EQ(shell.library().reels().projects().size(), 1u) << "the library was loaded";
    EXPECT_TRUE(app.hotKeyInstalled());
    EXPECT_TRUE(shell.navigation().showWelcome());
    EXPECT_EQ(shell.navigation().welcomeStep(), 0);
    Sheet* sheet = window->rootView()->welcomeSheet();
    ASSERT_NE(sheet, nullptr);
    auto* tour = qobject_cast<ReelWelcomeView*>(sheet->content());
    ASSERT_NE(tour, nullptr);
    // Page 0 of the tour reads as a two-digit page number over five pages, so the first page shows
    // 01 / 05.
    EXPECT_EQ(tour->flow()->counterText(), "01 / 05");
    test::saveShot(sheet, "main-window-welcome-sheet");

    // Esc stores both keys and closes the sheet.
    QTest::keyClick(tour->flow(), Qt::Key_Escape);
    // The sheet is read only after the queued events have run, and by then welcomeSheet() is
    // expected to be null.
    test::settle();
    EXPECT_FALSE(shell.navigation().showWelcome());
    EXPECT_EQ(window->rootView()->welcomeSheet(), nullptr);
    EXPECT_TRUE(shell.store().value(SettingsStore::welcomeDone));
    EXPECT_TRUE(shell.store().value(SettingsStore::sawOnboarding));
}

// Either stored key on its own is enough to suppress the tour. Each pass of the loop gets a fresh
// harness, so the other key is unset. The hot key is still installed, because suppressing the tour
// skips nothing else in the start-up.
TEST(LumividAppLaunch, EitherStoredKeySuppressesTheTour) {
    for (const char* key : {"welcomeDone", "sawOnboarding"}) {
        test::ShellHarness shell;
        IsolatedSettings::set(shell.store(), key, true);
        shell.app().launchTask(lookupIn({}));
        EXPECT_FALSE(shell.navigation().showWelcome()) << key;
        EXPECT_TRUE(shell.app().hotKeyInstalled());
    }
}

// Each of the four variables, set to any path, makes launchTask hand that path to exactly one
// hook. It also skips the library load, the hot key registration and the welcome, even though a
// reel is on disk.
TEST(LumividAppLaunch, HooksReplaceTheLibraryTheHotKeyAndTheWelcome) {
    for (const char* variable : {"LUMIVID_EXPORT_TEST", "LUMIVID_UI_TEST", "LUMIVID_RENDER", "LUMIVID_DEMO_DIR"}) {
        test::ShellHarness shell;
        shell.writeReel("2026-12-14", "Demo");
        shell.app().launchTask(lookupIn({{variable, "/somewhere"}}));
        ASSERT_EQ(shell.hooks.size(), 1u) << variable;
        // variableOf must give back the very variable name this pass set, which shows that the
        // matching hook was chosen rather than any other.
        EXPECT_STREQ(variableOf(shell.hooks[0].hook), variable);
        EXPECT_EQ(shell.hooks[0].value, "/somewhere");
        EXPECT_TRUE(shell.library().reels().projects().empty()) << variable << ": no library load";
        EXPECT_TRUE(shell.hotKey().registrations.empty()) << variable << ": no hot key";
        EXPECT_FALSE(shell.navigation().showWelcome()) << variable << ": no welcome";
    }
}

// Unlike the four hooks above, the snapshot directory still lets the library and the hot key start
// and only takes the welcome's place. Its path is recorded exactly once.
TEST(LumividAppLaunch, SnapshotTourRunsAfterTheLibraryAndHotKeyInsteadOfTheWelcome) {
    test::ShellHarness shell;
    shell.app().launchTask(lookupIn({{"LUMIVID_SNAPSHOT_DIR", "/shots"}}));
    EXPECT_EQ(shell.snapshots, std::vector<std::string>{"/shots"});
    EXPECT_TRUE(shell.app().hotKeyInstalled());
    EXPECT_FALSE(shell.navigation().showWelcome()) << "no welcome even on a first run";
}

// With hotKeyFailure set, start-up reports the key it could not take in a toast and still goes on
// to the welcome. A second launchTask in the same harness shows no toast, so the report is kept to
// once per application.
TEST(LumividAppLaunch, AHotKeyThatCannotBeTakenIsReportedOnceAndStartUpGoesOn) {
    test::ShellHarness shell;
    shell.hotKeyFailure = true;
    // Any toast already showing is cleared first, so current() afterwards holds only what the
    // launch produced.
    shell.toaster().dismiss();
    shell.app().launchTask(lookupIn({}));
    EXPECT_FALSE(shell.app().hotKeyInstalled());
    ASSERT_TRUE(shell.toaster().current().has_value());
    EXPECT_TRUE(shell.toaster().current()->text.contains("Ctrl+Alt+R"));
    EXPECT_TRUE(shell.navigation().showWelcome()) << "the start-up went on";
    shell.toaster().dismiss();
    shell.app().launchTask(lookupIn({}));
    EXPECT_FALSE(shell.toaster().current().has_value()) << "said once";
}

// A desktop that binds the key itself answers after the start-up: Settings follows it, and a
// refusal is said once, with the command any desktop can bind instead.
TEST(LumividAppLaunch, ADesktopThatAnswersLaterIsFollowedAndItsRefusalSaidOnce) {
    using State = HotKeyBinding::State;
    test::ShellHarness shell;
    // With answersLater, launchTask only asks the desktop, so hotKeyInstalled() is true and no
    // toast appears until answer() is called. In the meantime Settings shows the waiting note.
    shell.hotKey().answersLater = true;
    shell.toaster().dismiss();
    shell.app().launchTask(lookupIn({}));
    EXPECT_TRUE(shell.app().hotKeyInstalled()) << "asked";
    EXPECT_FALSE(shell.toaster().current().has_value());
    shell.app().openSettings();
    GeneralTab* general = shell.app().settingsWindow()->general();
    EXPECT_EQ(general->hotKeyNote()->text(), "Waiting for the desktop…");

    // A bound answer puts the key the desktop chose, here Super+R, in the Settings key cap, and it
    // raises no toast.
    shell.hotKey().answer({State::bound, "Super+R", {}});
    EXPECT_EQ(general->hotKeyCap()->shownKeys(), "Super+R");
    EXPECT_FALSE(shell.toaster().current().has_value());

    // A refusal marks the hot key as not installed and changes the note to Not set. Its toast
    // starts with the desktop's own reason and then names the command line to bind instead.
    shell.hotKey().answer({State::refused, {}, "The desktop did not bind the shortcut."});
    EXPECT_FALSE(shell.app().hotKeyInstalled());
    EXPECT_EQ(general->hotKeyNote()->text(), "Not set");
    ASSERT_TRUE(shell.toaster().current().has_value());
    EXPECT_TRUE(shell.toaster().current()->text.startsWith("The desktop did not bind the shortcut."));
    EXPECT_TRUE(shell.toaster().current()->text.contains("lumivid --toggle-recording"));
    shell.toaster().dismiss();
    // After the first refusal has been dismissed, a second refusal in the same run shows nothing.
    shell.hotKey().answer({State::refused, {}, "The desktop did not bind the shortcut again."});
    EXPECT_FALSE(shell.toaster().current().has_value()) << "said once";
}

// Settings, the Record button and the recording bar (which reads the library's key) name one
// key, the one the desktop bound, whatever the desktop answered; without one, none names a key.
TEST(LumividAppLaunch, SettingsAndTheRecordButtonNameTheSameKey) {
    using State = HotKeyBinding::State;
    // One row per desktop answer. key is the text that Settings, the Record button and the
    // library's recorder key must all show, and it is empty where nothing names a key. note is
    // what Settings must show where no key is named, and it is empty where a key is.
    struct KeyCase {
        const char* what;
        HotKeyBinding binding;
        const char* key;   // the key every text names, or none
        const char* note;  // what Settings says where it names no key
    };
    // Only the two bound rows that carry a key name a key. A bound answer without a key points to
    // the desktop's settings, while asking and refused get their own notes.
    const KeyCase cases[] = {
        {"bound by X11", {State::bound, "Ctrl+Alt+R", {}}, "Ctrl+Alt+R", ""},
        {"bound by the desktop to another key", {State::bound, "Super+R", {}}, "Super+R", ""},
        {"bound without saying which key", {State::bound, {}, {}}, "", "Set in your desktop’s settings"},
        {"still asking", {State::asking, {}, {}}, "", "Waiting for the desktop…"},
        {"refused", {State::refused, {}, "The shortcut needs an X11 desktop."}, "", "Not set"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::ShellHarness shell;
        shell.hotKey().answersLater = true;
        // start() comes before launchTask so that the main window, and with it the Record button,
        // exists when the answer arrives. settle() runs the start-up before answer() replaces the
        // asking state.
        shell.app().start();
        shell.app().launchTask(lookupIn({}));
        test::settle();
        shell.hotKey().answer(c.binding);
        shell.app().openSettings();
        test::settle();
        shell.toaster().dismiss();
        const GeneralTab* general = shell.app().settingsWindow()->general();
        // The key cap counts only when it is visible inside the tab. A hidden cap reads as empty,
        // whatever text it may still hold.
        const QString settingsKey =
            general->hotKeyCap()->isVisibleTo(general) ? general->hotKeyCap()->shownKeys() : QString();
        ASSERT_NE(shell.app().mainWindow(), nullptr);
        const RecordButton* record = shell.app().mainWindow()->rootView()->libraryView()->recordButton();
        EXPECT_EQ(settingsKey, QString::fromUtf8(c.key));
        EXPECT_EQ(record->keysText(), QString::fromUtf8(c.key));
        EXPECT_EQ(shell.library().recorderKey().text(), QString::fromUtf8(c.key)) << "the bar's key";
        // The note is compared the same way: it counts only when it is visible, so rows that name
        // a key expect an empty note.
        EXPECT_EQ(general->hotKeyNote()->isVisibleTo(general) ? general->hotKeyNote()->text() : QString(),
                  QString::fromUtf8(c.note));
    }
}

// The library hears what a recording does on the desktop the application runs on, for its
// first-run steps: on Wayland the bar steps aside, and clicks come only where the portal tells
// where the pointer is and the mouse buttons can be read.
TEST(LumividAppLaunch, TellsTheLibraryWhatARecordingDoesOnThisDesktop) {
    using Input = InputAccess::State;
    // pointerTold is whether the screen fake reports that the portal tells where the pointer is.
    // On X11, clicks are recorded even with input not allowed. On Wayland, clicks need both
    // pointerTold and allowed input, and the bar steps aside in every Wayland row.
    const struct {
        const char* what;
        SessionKind session;
        Input input;
        bool pointerTold;
        bool stepsAside;
        bool clicks;
    } cases[] = {
        {"X11", SessionKind::x11, Input::notAllowed, false, false, true},
        {"Wayland, pointer told, buttons readable", SessionKind::wayland, Input::allowed, true, true, true},
        {"Wayland, the pointer drawn in", SessionKind::wayland, Input::allowed, false, true, false},
        {"Wayland, buttons not readable", SessionKind::wayland, Input::notAllowed, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ShellHarness shell;
        shell.desktop.session = c.session;
        shell.desktop.input.state = c.input;
        shell.screen().pointerTold = c.pointerTold;
        shell.app().start();
        test::settle();
        const RecordingDesk::Facts& facts = shell.library().recordingDesk().facts();
        EXPECT_EQ(facts.barStepsAside, c.stepsAside);
        EXPECT_EQ(facts.clicksRecorded, c.clicks);
        // The third of the empty library's numbered steps is the one that mentions clicks. Its
        // click sentence must appear exactly when clicksRecorded is true.
        const QString step =
            shell.app().mainWindow()->rootView()->libraryView()->emptyView()->steps()->steps().at(2);
        EXPECT_EQ(step.contains(QStringLiteral("every click becomes a shot")), c.clicks) << step.toStdString();
    }
}

// `lumivid --toggle-recording` does what the hot key does, whatever the recorder is doing.
TEST(LumividAppLaunch, TheCommandTogglesTheRecorderAsTheHotKeyDoes) {
    // Each phase is paired with the single recorder call a toggle must make: idle opens the bar,
    // choosing closes it, and recording stops.
    const struct {
        Phase phase;
        const char* call;
    } cases[] = {{Phase::idle, "openBar"}, {Phase::choosing, "closeBar"}, {Phase::recording, "stop"}};
    for (const auto& c : cases) {
        QStringList byKey;
        QStringList byCommand;
        // Each asker runs in its own harness, so calls made by one path cannot show up in the
        // other. calls is cleared after set(), so only the toggle's own calls are compared.
        for (const LumividApp::ToggleAsker asker : {LumividApp::ToggleAsker::hotKey, LumividApp::ToggleAsker::command}) {
            test::ShellHarness shell;
            shell.app().launchTask(lookupIn({}));
            shell.recorder().set(c.phase);
            shell.recorder().calls.clear();
            if (asker == LumividApp::ToggleAsker::hotKey) {
                // The hot key press arrives through the fake's signal, so events are settled
                // before the calls are read. The command path calls toggleRecording directly and
                // is read at once.
                shell.hotKey().press();
                test::settle();
            } else {
                shell.app().toggleRecording(asker);
            }
            (asker == LumividApp::ToggleAsker::hotKey ? byKey : byCommand) = shell.recorder().calls;
        }
        EXPECT_EQ(byCommand, QStringList{c.call}) << c.call;
        EXPECT_EQ(byKey, byCommand) << c.call;
    }
}

// The main window is deleted through a deferred delete, so posted DeferredDelete events are sent
// before the QPointer is checked. mainWindow() then returns null while the application object
// stays usable.
TEST(LumividAppWindows, ClosingTheMainWindowKeepsTheAppAndShowMainMakesANewOne) {
    test::ShellHarness shell;
    shell.app().start();
    test::settle();
    QPointer<MainWindow> first = shell.app().mainWindow();
    ASSERT_TRUE(first);
    first->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_EQ(shell.app().mainWindow(), nullptr);
    // With no window open, showMain builds a new visible one.
    WindowOpener::showMain();
    test::settle();
    ASSERT_NE(shell.app().mainWindow(), nullptr);
    EXPECT_TRUE(shell.app().mainWindow()->isVisible());
    // With a main window open, showing it again makes no second one.
    MainWindow* second = shell.app().mainWindow();
    // With a window already open, showMain must hand back the same pointer rather than build a
    // second window.
    WindowOpener::showMain();
    EXPECT_EQ(shell.app().mainWindow(), second);
}

// Where the desktop shows no tray, the first close of the main window says how to bring it back
// (once a run): Close Window closes it and later closes say nothing; Quit quits instead. With a
// tray the window just closes.
TEST(LumividAppWindows, ClosingTheWindowWithoutATraySaysOnceHowItComesBack) {
    // Three rows: with a tray the close is immediate. Without a tray a notice appears, and the
    // answer decides between just closing the window and quitting.
    const struct {
        const char* name;
        bool tray;
        bool quit;  // the answer: Quit, else Close Window
    } cases[] = {
        {"a tray", true, false},
        {"no tray, Close Window", false, false},
        {"no tray, Quit", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellHarness shell;
        shell.trayShown = c.tray;
        shell.app().start();
        test::settle();
        QPointer<MainWindow> window = shell.app().mainWindow();
        ASSERT_TRUE(window);
        window->close();
        test::settle();
        if (c.tray) {
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(window) << "closed at once";
            continue;
        }
        // Without a tray the close is held back, and the window stays alive after deferred deletes
        // until the notice is answered.
        ASSERT_TRUE(window) << "the window waits for the answer";
        AlertView* notice = window->closeNoticeAlert();
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->title(), MainWindow::closeNoticeTitle());
        EXPECT_EQ(notice->text(),
                  QStringLiteral("Your desktop shows no tray, so nothing will show that Lumivid is still running. To "
                                 "bring this window back, open Lumivid again from your applications. Quit ends it."));
        EXPECT_EQ(notice->okButton()->text(), QStringLiteral("Close Window"));
        EXPECT_EQ(notice->secondaryButton()->text(), QStringLiteral("Quit"));
        test::saveShot(window.data(), c.quit ? "main-window-close-notice-quit" : "main-window-close-notice");
        (c.quit ? notice->secondaryButton() : notice->okButton())->click();
        test::settle();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (c.quit) {
            // Quitting: it ends once the updater has wound down.
            EXPECT_TRUE(shell.app().isQuitting());
            // Quitting does not end the event loop by itself. The harness keeps the updater's
            // completion in updaterDone, and calling it is what brings eventLoopEnds to 1.
            // std::exchange empties the slot before the call, so the completion runs only once.
            ASSERT_TRUE(test::waitUntil([&] { return bool(shell.updaterDone); }));
            std::exchange(shell.updaterDone, {})();
            EXPECT_EQ(shell.eventLoopEnds, 1);
            continue;
        }
        EXPECT_FALSE(window) << "closed once told";
        EXPECT_EQ(shell.eventLoopEnds, 0);
        // Told once a run: the next window closes without a word.
        WindowOpener::showMain();
        test::settle();
        window = shell.app().mainWindow();
        ASSERT_TRUE(window);
        window->close();
        test::settle();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(window);
    }
}

TEST(LumividAppWindows, ASheetOrAnOpenedReelBringsAClosedMainWindowBack) {
    test::ShellHarness shell;
    // Screen access is refused first so that the permission sheet has a reason to stay open, since
    // it closes itself once access is allowed.
    shell.screen().allowed = false;
    shell.library().screenAccess().refreshScreenAccess();
    const Project reel = shell.writeReel("2026-12-14", "Demo");
    shell.app().start();
    const auto closeWindow = [&shell] {
        shell.app().mainWindow()->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(shell.app().mainWindow(), nullptr);
    };
    // Each round starts from a closed window, so the two emitted signals must each build a main
    // window again.
    closeWindow();
    emit shell.recorder().screenAccessNeeded();  // the recorder, refused access
    test::settle();
    EXPECT_TRUE(shell.navigation().showPermissionSheet());
    ASSERT_NE(shell.app().mainWindow(), nullptr);
    EXPECT_NE(shell.app().mainWindow()->rootView()->permissionSheet(), nullptr);
    // The sheet flag is cleared so that the second round shows only the handed-over reel bringing
    // the window back, through the editor.
    shell.navigation().setShowPermissionSheet(false);
    closeWindow();
    emit shell.recorder().reelRecorded(reel);  // a finished recording handed over
    test::settle();
    EXPECT_EQ(shell.navigation().openProject(), std::optional<Project>(reel));
    ASSERT_NE(shell.app().mainWindow(), nullptr);
    EXPECT_NE(shell.app().mainWindow()->rootView()->editorView(), nullptr);
}

TEST(LumividAppMenus, FileItemReadsStopOnlyWhileRecordingAndToggles) {
    test::ShellHarness shell;
    shell.app().start();
    MainMenu* menu = shell.app().mainWindow()->mainMenu();
    test::FakeRecorder& recorder = shell.recorder();
    const struct {
        Phase phase;
        const char* title;
    } cases[] = {{Phase::idle, "New Recording…"},
                 {Phase::choosing, "New Recording…"},
                 {Phase::countdown, "New Recording…"},
                 {Phase::recording, "Stop Recording"},
                 {Phase::finishing, "New Recording…"}};
    // Only the recording phase reads Stop Recording. Choosing, countdown and finishing keep the
    // New Recording… title, just as idle does.
    for (const auto& c : cases) {
        recorder.set(c.phase, c.phase == Phase::recording);
        EXPECT_EQ(menu->recordAction()->text(), c.title) << int(c.phase);
    }
    // Triggering the item during a countdown cancels the countdown. It neither starts nor stops a
    // recording, and cancelCountdown is the only call made.
    recorder.set(Phase::countdown);
    recorder.calls.clear();
    menu->recordAction()->trigger();
    EXPECT_EQ(recorder.calls, QStringList{"cancelCountdown"});
    EXPECT_NE(menu->action("Check for Updates…"), nullptr) << "the kit's item";
    EXPECT_NE(menu->action("Import Video…"), nullptr);
}

TEST(LumividAppMenus, HelpOpensTheTourOnPageOneAndThePermissionSheet) {
    test::ShellHarness shell;
    shell.screen().allowed = false;  // the permission sheet closes itself once access is allowed
    shell.library().screenAccess().refreshScreenAccess();
    IsolatedSettings::set(shell.store(), "welcomeDone", true);
    shell.app().start();
    // The step is moved to 3 first, so the menu item's return to page 0 shows up as a change.
    shell.navigation().setWelcomeStep(3);
    MainMenu* menu = shell.app().mainWindow()->mainMenu();
    menu->action("Welcome to Lumivid…")->trigger();
    EXPECT_EQ(shell.navigation().welcomeStep(), 0);
    EXPECT_TRUE(shell.navigation().showWelcome());
    // The permission item only sets the navigation flag. The sheet itself appears in the root view
    // after the queued events have run.
    menu->action("Screen Recording Permission…")->trigger();
    EXPECT_TRUE(shell.navigation().showPermissionSheet());
    test::settle();
    EXPECT_NE(shell.app().mainWindow()->rootView()->permissionSheet(), nullptr);
}

// Help → "Welcome to Lumivid…" and Esc: the tour closes over the library and over the editor
// alike, and the editor's own Esc waits until it has gone. The key goes the way a typed key goes:
// to the control with the focus, past the window's shortcuts (the editor binds Esc for itself).
TEST(LumividAppMenus, EscClosesTheWelcomeTourOverTheLibraryAndOverTheEditor) {
    for (const bool overEditor : {false, true}) {
        SCOPED_TRACE(overEditor ? "over the editor" : "over the library");
        test::ShellHarness shell;
        const Project reel = shell.writeReel("2026-12-14", "Demo");
        IsolatedSettings::set(shell.store(), "welcomeDone", true);
        shell.app().start();
        MainWindow* window = shell.app().mainWindow();
        ASSERT_NE(window, nullptr);
        int editorEscapes = 0;
        if (overEditor) {
            shell.navigation().setOpenProject(reel);
            test::settle();
            QWidget* editor = window->rootView()->editorView();
            ASSERT_NE(editor, nullptr);
            // Every Esc shortcut the editor owns is counted, whether it fires plainly or
            // ambiguously. Any route by which the key reaches the editor while the tour is open
            // therefore shows up as a count above zero.
            for (QShortcut* shortcut : editor->findChildren<QShortcut*>()) {
                if (!shortcut->keys().contains(QKeySequence(Qt::Key_Escape))) continue;
                QObject::connect(shortcut, &QShortcut::activated, [&] { ++editorEscapes; });
                QObject::connect(shortcut, &QShortcut::activatedAmbiguously, [&] { ++editorEscapes; });
            }
        }
        // The window is made active and waited for, so that focusWidget() points into it and the
        // key travels as a typed key would.
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        window->mainMenu()->action("Welcome to Lumivid…")->trigger();
        test::settle();
        const QPointer<Sheet> tour = window->rootView()->welcomeSheet();
        ASSERT_NE(tour, nullptr);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(tour->isAncestorOf(focus)) << "the tour has the keyboard";

        // The key goes to the widget that holds focus inside the tour, not to the sheet or the
        // window, so the tour's own handling of the key is what gets tested.
        QTest::keyClick(focus, Qt::Key_Escape);
        test::settle();
        EXPECT_FALSE(shell.navigation().showWelcome());
        // The tour may be deleted or only closed, and the QPointer turns null in the first case,
        // so both outcomes pass.
        EXPECT_TRUE(tour == nullptr || !tour->isOpen()) << "Esc closed the tour";
        EXPECT_EQ(editorEscapes, 0) << "the editor heard nothing of it";
        if (overEditor) {
            QWidget* now = QApplication::focusWidget();
            // If nothing holds focus once the tour is gone, the key falls back to the window. A
            // single Esc then has to reach the editor exactly once.
            QTest::keyClick(now != nullptr ? now : static_cast<QWidget*>(window), Qt::Key_Escape);
            EXPECT_EQ(editorEscapes, 1) << "with the tour gone, Esc is the editor's again";
        }
    }
}

// Tab goes round the library's controls in the main window, and each shows that it has the
// keyboard.
TEST(LumividAppKeyboard, EveryTabStopOfTheLibraryShowsWhereTheKeyboardIs) {
    test::ShellHarness shell;
    shell.writeReel("2026-12-14", "Demo");
    IsolatedSettings::set(shell.store(), "welcomeDone", true);
    shell.app().start();
    // The tour is marked done and the library is loaded with one reel, so the tab walk passes
    // through a populated library with no sheet over it.
    shell.launchAndLoad();
    test::settle();
    MainWindow* window = shell.app().mainWindow();
    ASSERT_NE(window, nullptr);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // walkTabs is given a bound of 20 stops, and expectEveryStopShows checks that each stop
    // reached shows keyboard focus.
    test::expectEveryStopShows(test::walkTabs(*window, 20));
    test::saveShot(window, "main-window-keyboard");
}

TEST(LumividAppMenus, ShowLibraryClosesTheOpenReel) {
    test::ShellHarness shell;
    const Project reel = shell.writeReel("2026-12-14", "Demo");
    shell.app().start();
    // Setting openProject through navigation puts the editor into the root view. Show Library
    // clears openProject, and the editor goes with it.
    shell.navigation().setOpenProject(reel);
    test::settle();
    ASSERT_NE(shell.app().mainWindow()->rootView()->editorView(), nullptr);
    test::saveShot(shell.app().mainWindow(), "main-window-reel");
    shell.app().mainWindow()->mainMenu()->action("Show Library")->trigger();
    EXPECT_FALSE(shell.navigation().openProject().has_value());
    EXPECT_EQ(shell.app().mainWindow()->rootView()->editorView(), nullptr);
}

// The permission sheet, the welcome tour's permission page and Settings, Storage all reach the
// desktop's settings through the application's one service, and each says in its own place
// why it could not.
TEST(LumividAppDesktopSettings, EveryOpenSettingsButtonUsesTheOneServiceAndSaysWhyNot) {
    // A place's Open Settings button paired with the note that reports why opening failed. Both
    // stay null when the place could not be found.
    struct Button {
        QAbstractButton* button = nullptr;
        FailureNote* note = nullptr;
    };
    // Each where the session has a page to open: the sheet and Storage on Wayland. The tour's
    // last page offers none there (nothing to ask without the portal) nor on X11 (nothing to
    // allow), and says so instead.
    const struct {
        const char* where;
        SessionKind session;
        bool offered;
        // Each open function brings its place on screen in a fresh harness and returns its button
        // and note. It returns an empty Button if a view along the way is missing, which the
        // ASSERT_NE checks then catch.
        std::function<Button(test::ShellHarness&)> open;
    } cases[] = {
        {"permission sheet", SessionKind::wayland, true,
         [](test::ShellHarness& shell) {
             shell.navigation().setShowPermissionSheet(true);
             test::settle();
             Sheet* sheet = shell.app().mainWindow()->rootView()->permissionSheet();
             auto* view = sheet != nullptr ? qobject_cast<PermissionView*>(sheet->content()) : nullptr;
             return view != nullptr ? Button{view->openSettingsButton(), view->failureNote()} : Button{};
         }},
        {"welcome tour", SessionKind::x11, false,
         [](test::ShellHarness& shell) {
             // Step 4 is the fifth and last of the tour's five pages, which is the permission
             // page.
             shell.navigation().setWelcomeStep(4);
             shell.navigation().setShowWelcome(true);
             test::settle();
             Sheet* sheet = shell.app().mainWindow()->rootView()->welcomeSheet();
             auto* tour = sheet != nullptr ? qobject_cast<ReelWelcomeView*>(sheet->content()) : nullptr;
             auto* hero = tour != nullptr ? qobject_cast<HeroPermission*>(tour->flow()->hero()) : nullptr;
             return hero != nullptr ? Button{hero->openSettingsButton(), hero->failureNote()} : Button{};
         }},
        {"Settings, Storage", SessionKind::wayland, true,
         [](test::ShellHarness& shell) {
             shell.app().openSettings();
             StorageTab* storage = shell.app().settingsWindow()->storage();
             shell.app().settingsWindow()->tabs()->setCurrentWidget(storage);
             return Button{storage->openSettingsButton(), storage->failureNote()};
         }},
    };
    // Only message is compared with the note's text, word for word. The other fields only complete
    // the Error.
    const Error none{
        ErrorDomain::platform,
        "Your desktop has no Settings program that Lumivid can open. Open your desktop’s settings from its own menu.",
        "none installed"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        test::ShellHarness shell;
        shell.desktop.session = c.session;
        // Screen access is refused in every case, so each place has something to ask for, and the
        // sheet stays open on Wayland.
        shell.screen().allowed = false;
        shell.library().screenAccess().refreshScreenAccess();
        shell.app().start();
        const Button open = c.open(shell);
        ASSERT_NE(open.button, nullptr);
        ASSERT_NE(open.note, nullptr);
        EXPECT_FALSE(open.note->isVisible());
        if (!c.offered) {
            EXPECT_FALSE(open.button->isVisible());
            continue;
        }

        // With the failure set, one click makes exactly one request through the settings program,
        // and the note shows the failure's message.
        shell.settingsProgram().failure = none;
        QTest::mouseClick(open.button, Qt::LeftButton);
        EXPECT_EQ(shell.settingsProgram().opened, 1);
        EXPECT_TRUE(open.note->isVisible());
        EXPECT_EQ(open.note->text().toStdString(), none.message);
        // The shot name is the place with spaces turned into dashes and commas removed: "Settings,
        // Storage" becomes "Settings,-Storage" and then "Settings-Storage".
        test::saveShot(open.note->window(), QStringLiteral("desktop-settings-failed-") +
                                                QString::fromLatin1(c.where).replace(u' ', u'-').remove(u','));

        // Once the failure is cleared, a second click makes the second request, and a request that
        // succeeds hides the note again.
        shell.settingsProgram().failure.reset();
        QTest::mouseClick(open.button, Qt::LeftButton);
        EXPECT_EQ(shell.settingsProgram().opened, 2);
        EXPECT_FALSE(open.note->isVisible()) << "a later opening that works clears the note";
    }
}

// openSettings builds a 560 by 470 window once and reuses the same object after close(). Opening
// it leaves the isolated store with no keys.
TEST(LumividAppSettings, OpensTheSettingsWindowOnceAndWritesNothing) {
    test::ShellHarness shell;
    shell.app().openSettings();
    SettingsView* first = shell.app().settingsWindow();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->size(), QSize(560, 470));
    first->close();
    shell.app().openSettings();
    EXPECT_EQ(shell.app().settingsWindow(), first);
    EXPECT_TRUE(IsolatedSettings::keys(shell.store()).isEmpty());
}

// Quit runs its steps one after another without blocking the event loop: the recorder first
// (a recording finished and registered), then the window (the open reel saved), the library's
// and the updater's background work, and only then the end of the event loop.
TEST(LumividAppQuit, EachStepWaitsForTheOneBefore) {
    // waitsForRecorder is true in the three rows where a recording exists, counting a paused one:
    // recording, paused and finishing. Idle, choosing and countdown let the quit go straight on.
    const struct {
        const char* name;
        Phase phase;
        bool paused;
        bool waitsForRecorder;
    } cases[] = {
        {"idle", Phase::idle, false, false},           {"choosing", Phase::choosing, false, false},
        {"countdown", Phase::countdown, false, false}, {"recording", Phase::recording, false, true},
        {"paused", Phase::recording, true, true},      {"finishing", Phase::finishing, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ShellHarness shell;
        shell.app().start();
        test::settle();
        test::FakeRecorder& recorder = shell.recorder();
        recorder.set(c.phase, c.paused, 30);
        QPointer<MainWindow> window = shell.app().mainWindow();
        ASSERT_TRUE(window);

        shell.app().quit();
        shell.app().quit();  // asked twice: one quit
        EXPECT_EQ(recorder.calls, QStringList{"finishBeforeQuit"});
        EXPECT_TRUE(shell.app().isQuitting());
        EXPECT_FALSE(window && window->isVisible()) << "the window hides at once";
        // While the recorder is busy the quit holds at its first step. The window object lives on
        // and the updater has not finished. Setting the phase to idle is what lets the next steps
        // run.
        if (c.waitsForRecorder) {
            test::settle();
            EXPECT_TRUE(window) << "the open reel stays open until the recording is registered";
            EXPECT_FALSE(shell.updaterDone);
            recorder.set(Phase::idle);
        }
        // Once the updater's completion is waiting, the window is already gone but the event loop
        // has not ended, so the loop waits on the updater alone.
        ASSERT_TRUE(test::waitUntil([&] { return bool(shell.updaterDone); }));
        EXPECT_FALSE(window) << "closed (and its reel saved) before the background work winds down";
        EXPECT_EQ(shell.eventLoopEnds, 0) << "the updater is waited for";
        std::exchange(shell.updaterDone, {})();
        EXPECT_EQ(shell.eventLoopEnds, 1);
        // A reel the recording hands over now opens no window again.
        shell.navigation().openWelcomeTour();
        test::settle();
        EXPECT_EQ(shell.app().mainWindow(), nullptr);
    }
}

// A recording that finishes during the quit may still have something to say; the windows are
// gone by then, so the words wait for the next start instead of vanishing.
TEST(LumividAppQuit, WhatTheRecordingSaysWhileQuittingWaitsForTheNextStart) {
    // The toast is shown after quit() has started but while the recording is still running, which
    // is the case where no window is left to show it.
    const QString told = QStringLiteral("The recording couldn’t be saved completely: No space left on device");
    test::ShellHarness shell;
    shell.app().start();
    test::settle();
    shell.recorder().set(Phase::recording);
    shell.app().quit();
    shell.toaster().show(told, QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
    shell.recorder().set(Phase::idle);
    ASSERT_TRUE(test::waitUntil([&] { return bool(shell.updaterDone); }));
    std::exchange(shell.updaterDone, {})();
    // The application's end writes what its store was told, as the end of the event loop does.
    shell.store().flush();

    // The next start, on the same settings.
    ManualClock clock;
    // A fresh toaster and settings store read what was kept. showKept must put the same text into
    // the new toaster's current toast.
    Toaster next(clock);
    SettingsStore nextStore;
    QuitNotices notices(next, nextStore);
    notices.showKept();
    ASSERT_TRUE(next.current());
    EXPECT_EQ(next.current()->text, told);
}

// A logout, a service manager or a closed terminal ends the application as Quit does.
TEST(LumividAppQuit, ASignalQuitsAsQuitDoes) {
    // Each signal goes through the same staged quit. waitUntil polls until isQuitting() is true,
    // and by then the recorder has been asked finishBeforeQuit, just as quit() asks.
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        test::ShellHarness shell;
        shell.app().start();
        shell.recorder().set(Phase::recording);
        raise(signal);
        ASSERT_TRUE(test::waitUntil([&] { return shell.app().isQuitting(); }));
        EXPECT_EQ(shell.recorder().calls, QStringList{"finishBeforeQuit"});
    }
}

// An end that bypassed quit() (aboutToQuit, the session's end) does the same, waiting on this
// thread, once.
TEST(LumividAppQuit, AnEndWithoutQuitFinishesTheRecordingAndClosesTheWindow) {
    // prepareToQuit finishes the recording at once with finishNow instead of the staged
    // finishBeforeQuit, and it removes the main window before it returns. The second call adds no
    // further recorder call.
    test::ShellHarness shell;
    shell.app().start();
    shell.recorder().set(Phase::recording);
    shell.app().prepareToQuit();
    shell.app().prepareToQuit();
    EXPECT_EQ(shell.recorder().calls, QStringList{"finishNow"});
    EXPECT_EQ(shell.app().mainWindow(), nullptr);
}

}  // namespace
}  // namespace lumivid
