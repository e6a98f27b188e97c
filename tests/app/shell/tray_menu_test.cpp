/*
 * Checks that the tray menu and tray icon follow the fake recorder's phase, and that the menu's
 * items call the recorder. Also checks that the Edit item names and opens the newest reel, that
 * toggleRecorder picks one call per phase, and that hot-key presses from a launched app alternate
 * between choosing and idle.
 */
#include <QApplication>

#include <gtest/gtest.h>

#include "app/shell/recorder_controls.h"
#include "app/shell/tray_icon.h"
#include "app/shell/tray_menu.h"
#include "shell/shell_fixture.h"

namespace lumivid {
namespace {

using Phase = RecorderControls::Phase;

TEST(TrayMenu, TitlesFollowTheRecorder) {
    test::ShellHarness shell;
    test::FakeRecorder& recorder = shell.recorder();
    TrayMenu& menu = shell.app().trayMenu();
    // The rows every case ends with, whatever the phase.
    const QStringList after{"Open Library", "-", "Settings…", "Quit Lumivid"};
    const struct {
        Phase phase;
        bool paused;
        double elapsed;
        QStringList items;
    } cases[] = {
        {Phase::idle, false, 0, QStringList{"New Recording…"} + after},
        {Phase::choosing, false, 0, QStringList{"New Recording…"} + after},
        {Phase::countdown, false, 0, QStringList{"New Recording…"} + after},
        {Phase::recording, false, 65, QStringList{"Recording · 1:05", "Pause", "Stop Recording"} + after},
        {Phase::recording, true, 42, QStringList{"Paused · 0:42", "Resume", "Stop Recording"} + after},
        {Phase::recording, false, 723, QStringList{"Recording · 12:03", "Pause", "Stop Recording"} + after},
        {Phase::finishing, false, 80, QStringList{"New Recording…"} + after},
    };
    // Only recording shows a status row, with elapsed seconds as minutes:seconds (65 → 1:05, 723 =
    // 12·60 + 3 → 12:03); pausing swaps the title and turns Pause into Resume.
    for (const auto& c : cases) {
        recorder.set(c.phase, c.paused, c.elapsed);
        EXPECT_EQ(menu.itemTexts(), c.items) << int(c.phase) << " paused " << c.paused;
        // Only the recording phase gets a filled symbol; every other phase, paused or not, shows
        // the plain circle.
        EXPECT_EQ(TrayIcon::symbolFor(c.phase, c.paused), c.phase != Phase::recording ? "record.circle"
                                                          : c.paused                  ? "pause.circle.fill"
                                                                                      : "record.circle.fill");
    }
    recorder.set(Phase::recording, false, 12);
    // The status row is looked up by its exact text, so the 12 s set here must read 0:12.
    EXPECT_FALSE(menu.item("Recording · 0:12")->isEnabled()) << "the status line is not an action";
}

TEST(TrayMenu, ItemsCallTheRecorderDirectly) {
    test::ShellHarness shell;
    test::FakeRecorder& recorder = shell.recorder();
    TrayMenu& menu = shell.app().trayMenu();
    menu.item("New Recording…")->trigger();
    // Unlike toggleRecorder, the item does not close the bar when the recorder is already
    // choosing.
    menu.item("New Recording…")->trigger();  // openBar in every phase but recording
    // Pause and Stop Recording exist only while recording, so the phase is set before they are
    // looked up.
    recorder.set(Phase::recording);
    menu.item("Pause")->trigger();
    menu.item("Stop Recording")->trigger();
    EXPECT_EQ(recorder.calls, (QStringList{"openBar", "openBar", "togglePause", "stop"}));
}

TEST(TrayMenu, EditNamesTheNewestReelAndOpensIt) {
    test::ShellHarness shell;
    TrayMenu& menu = shell.app().trayMenu();
    // With an empty library the menu has no Edit row at all.
    EXPECT_EQ(menu.item("Edit “Older”"), nullptr);
    EXPECT_FALSE(menu.itemTexts().join(u'|').contains("Edit"));
    shell.writeReel("2026-12-01", "Older", 13);
    const Project newest = shell.writeReel("2026-12-14", "Newest");
    // The menu reads the library's reels, so the reels written to disk count only after this
    // reload.
    shell.library().scans().reload();
    ASSERT_EQ(shell.library().reels().projects().size(), 2u);
    QAction* edit = menu.item("Edit “Newest”");
    ASSERT_NE(edit, nullptr);
    edit->trigger();
    ASSERT_TRUE(shell.navigation().openProject().has_value());
    EXPECT_EQ(shell.navigation().openProject()->folder(), newest.folder());
    // Open Library leaves the editor, so no project stays open.
    menu.item("Open Library")->trigger();
    EXPECT_FALSE(shell.navigation().openProject().has_value());
}

TEST(RecorderToggle, ActsByPhase) {
    const struct {
        Phase phase;
        const char* call;
        Phase next;
    } cases[] = {
        {Phase::idle, "openBar", Phase::choosing},
        {Phase::choosing, "closeBar", Phase::idle},
        {Phase::countdown, "cancelCountdown", Phase::choosing},
        {Phase::recording, "stop", Phase::finishing},
        {Phase::finishing, nullptr, Phase::finishing},
    };
    for (const auto& c : cases) {
        // A fresh recorder per case keeps each case's calls apart; finishing makes no call and
        // keeps its phase.
        test::FakeRecorder recorder;
        recorder.current = c.phase;
        toggleRecorder(recorder);
        EXPECT_EQ(recorder.calls, c.call ? QStringList{c.call} : QStringList{}) << int(c.phase);
        EXPECT_EQ(recorder.phase(), c.next);
    }
}

TEST(RecorderToggle, FourPressesFromIdleChooseAndCloseTwice) {
    test::ShellHarness shell;
    // Launching registers the hot key, which press() then fires.
    shell.app().launchTask(test::lookupIn({}));
    ASSERT_TRUE(shell.hotKey().registered.has_value());
    std::vector<Phase> phases;
    for (int press = 0; press < 4; ++press) {
        shell.hotKey().press();
        // Lets the work a press queues run before the phase is read.
        QApplication::processEvents();
        phases.push_back(shell.recorder().phase());
    }
    EXPECT_EQ(phases, (std::vector{Phase::choosing, Phase::idle, Phase::choosing, Phase::idle}));
}

}  // namespace
}  // namespace lumivid
