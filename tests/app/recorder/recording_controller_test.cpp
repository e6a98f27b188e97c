#include "app/recorder/recording_controller.h"

#include <gtest/gtest.h>
#include <QSettings>
#include <QSignalSpy>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>

#include "app/recorder/recording_name.h"
#include "app/settings/settings_store.h"
#include "core/media/movie_probe.h"
#include "core/model/project.h"
#include "recorder_harness.h"

namespace lumivid {
namespace {

using test::RecorderHarness;
using Kind = CaptureSource::Kind;
namespace fs = std::filesystem;

class Recorder : public ::testing::Test, public RecorderHarness {};

// --- Sources and selection -----------------------------------------------------------------

TEST_F(Recorder, ListsDisplaysAndWindowsWithTheirLabels) {
    provider->shareable.displays = {test::display(1, {0, 0, 3024, 1964}, "", 2.0),
                                    test::display(2, {3024, 0, 1920, 1080})};
    provider->shareable.windows = {test::window(10, {5, 5, 1280, 800}, ""),
                                   test::window(11, {5, 5, 400, 300}, "Notes")};
    controller().openBar();
    const auto& displays = controller().displays();
    ASSERT_EQ(displays.size(), 2u);
    EXPECT_EQ(displays[0], (CaptureSource{Kind::display(1), "Display 1", "1512 × 982"}));
    EXPECT_EQ(displays[1].title, "Display 2");
    const auto& windows = controller().windows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0], (CaptureSource{Kind::window(10), "Editor", "1280 × 800"}));
    EXPECT_EQ(windows[1].subtitle, "Notes");
    EXPECT_EQ(controller().selection(), Kind::display(1));
}

// Displays are called as people call them, never by their connector ("screen", "eDP-1").
TEST_F(Recorder, DisplaysAreCalledByTheirMonitorsNames) {
    const auto display = [](std::uint32_t id, std::string name, bool builtIn, std::string connector) {
        DisplayInfo info = test::display(id, {0, 0, 1920, 1080}, std::move(name));
        info.builtIn = builtIn;
        info.connector = std::move(connector);
        return info;
    };
    const struct {
        DisplayInfo display;
        const char* title;
    } cases[] = {
        {display(1, "DELL U2720Q", false, "DP-1"), "DELL U2720Q"},
        {display(2, "", true, "eDP-1"), "Built-in Display"},
        {display(3, "", false, "HDMI-1"), "Display 3"},
        {display(4, "", false, "screen"), "Display 4"},
        {display(5, "Color LCD", true, "eDP-2"), "Color LCD"},
    };
    provider->shareable.displays.clear();
    for (const auto& c : cases) provider->shareable.displays.push_back(c.display);
    controller().openBar();
    const auto& displays = controller().displays();
    ASSERT_EQ(displays.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(displays[i].title, cases[i].title) << cases[i].display.connector;
    }
}

TEST_F(Recorder, SelectionIsKeptWhileItExistsAndReplacedWhenItVanishes) {
    provider->shareable.displays.push_back(test::display(8, {640, 0, 640, 360}));
    controller().openBar();
    controller().setSelection(Kind::display(8));
    controller().loadSources();
    EXPECT_EQ(controller().selection(), Kind::display(8));
    provider->shareable.displays.pop_back();
    controller().loadSources();
    EXPECT_EQ(controller().selection(), Kind::display(7));
}

TEST_F(Recorder, FailedLoadKeepsTheListsAndRefreshesAccess) {
    controller().openBar();
    const int probes = libraryHarness.access().preflights;
    provider->failure = Error{ErrorDomain::platform, "gone", "no server"};
    controller().loadSources();
    EXPECT_EQ(controller().displays().size(), 1u);
    EXPECT_GT(libraryHarness.access().preflights, probes);
}

TEST_F(Recorder, WindowModeWithoutWindowsCannotStart) {
    controller().openBar();
    controller().setMode(RecordingMode::window);
    EXPECT_TRUE(controller().sources().empty());
    EXPECT_FALSE(controller().selection());
    EXPECT_FALSE(controller().canStart());
    controller().setMode(RecordingMode::display);
    EXPECT_EQ(controller().selection(), Kind::display(7));
}

TEST_F(Recorder, AreaModeOpensThePickerAndACancelFallsBackToTheScreen) {
    controller().openBar();
    controller().setMode(RecordingMode::area);
    ASSERT_EQ(picker->picks, 1);
    EXPECT_FALSE(bar->visible);
    picker->finish(std::nullopt);
    EXPECT_EQ(controller().mode(), RecordingMode::display);
    EXPECT_TRUE(bar->visible);

    controller().setMode(RecordingMode::area);
    picker->finish(QRectF(10, 20, 300, 200));
    EXPECT_EQ(controller().area(), QRectF(10, 20, 300, 200));
    EXPECT_TRUE(controller().canStart());
    // A second picker that is cancelled keeps the earlier area.
    controller().chooseArea();
    EXPECT_EQ(picker->initial, QRectF(10, 20, 300, 200));
    picker->finish(std::nullopt);
    EXPECT_EQ(controller().mode(), RecordingMode::area);
    EXPECT_EQ(controller().area(), QRectF(10, 20, 300, 200));
}

TEST_F(Recorder, NoAreaPickerForAWindow) {
    provider->shareable.windows = {test::window(10, {0, 0, 800, 600})};
    controller().openBar();
    controller().setSelection(Kind::window(10));
    controller().chooseArea();
    EXPECT_EQ(picker->picks, 0);
}

TEST_F(Recorder, ModeTextsAreTheirIdentity) {
    for (RecordingMode mode : {RecordingMode::display, RecordingMode::window, RecordingMode::area}) {
        EXPECT_EQ(modeFromText(modeText(mode)), mode);
    }
    EXPECT_EQ(modeText(RecordingMode::display), "Screen");
    EXPECT_FALSE(modeFromText("Display"));
}

// --- Options ---------------------------------------------------------------------------------

TEST_F(Recorder, OptionsAreWrittenOnlyWhenChangedAndReadBack) {
    controller().setCountdownOn(true);  // unchanged: nothing written
    EXPECT_FALSE(libraryHarness.store().open()->contains("countdown"));
    controller().setMicOn(true);
    EXPECT_EQ(libraryHarness.store().open()->value("recordMic").toBool(), true);
    controller().setCameraOn(true);
    controller().setCountdownOn(false);
    resetController();
    EXPECT_TRUE(controller().micOn());
    EXPECT_TRUE(controller().cameraOn());
    EXPECT_FALSE(controller().countdownOn());
}

TEST_F(Recorder, CountdownStoredAsSomethingElseIsOn) {
    libraryHarness.store().open()->setValue("countdown", 5);
    EXPECT_TRUE(controller().countdownOn());
    libraryHarness.store().open()->setValue("countdown", "false");  // how the settings file keeps a Boolean
    resetController();
    EXPECT_FALSE(controller().countdownOn());
}

// Settings, or any other part of the application, switching an option through the store.
TEST_F(Recorder, OptionsFollowAWriteFromElsewhereAtOnce) {
    const struct {
        BoolSetting key;
        bool (RecordingController::*option)() const;
    } cases[] = {
        {SettingsStore::recordMic, &RecordingController::micOn},
        {SettingsStore::recordCamera, &RecordingController::cameraOn},
        {SettingsStore::countdown, &RecordingController::countdownOn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.name);
        const bool before = (controller().*c.option)();
        QSignalSpy changes(&controller(), &RecordingController::changed);
        libraryHarness.store().setValue(c.key, !before);
        EXPECT_EQ((controller().*c.option)(), !before);
        EXPECT_EQ(changes.count(), 1);
        libraryHarness.store().setValue(c.key, !before);  // written again: nothing new to show
        EXPECT_EQ(changes.count(), 1);
    }
}

// The screen source takes 30 or 60 frames a second.
TEST_F(Recorder, RecordsAtTheStoredFrameRateWhenItIsThirtyOrSixtyElseSixty) {
    const struct {
        QVariant stored;  // invalid: nothing stored
        int fps;
    } cases[] = {{QVariant(), 60}, {30, 30}, {"30", 30}, {60, 60}, {45, 60}, {"abc", 60}, {true, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        if (c.stored.isValid()) {
            libraryHarness.store().open()->setValue("captureFPS", c.stored);
        } else {
            libraryHarness.store().open()->remove("captureFPS");
        }
        record();
        ASSERT_TRUE(screen->lastConfig.has_value());
        EXPECT_EQ(screen->lastConfig->fps, c.fps);
        frames(0.2);
        stopAndHandOver();
    }
}

// --- Permission and bar ----------------------------------------------------------------------

TEST_F(Recorder, WithoutScreenAccessTheMainWindowShowsThePermissionSheet) {
    libraryHarness.access().allowed = false;
    int asked = 0;
    QObject::connect(&controller(), &RecordingController::screenAccessNeeded, [&] { ++asked; });
    controller().openBar();
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    EXPECT_EQ(notices->mainShown, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(bar->shows, 0);
}

// --- What the pointer source could not tell ------------------------------------------------

// One recording with the pointer source answering `limits`, by a controller of its own, so what
// is remembered between recordings is what the settings keep.
void recordWithLimits(RecorderHarness& harness, const PointerLimits& limits) {
    harness.resetController();
    harness.pointer->reportedLimits = limits;
    harness.record();
    harness.frames(0.2);
    harness.stopAndHandOver();
}

PointerLimits noPositions() {
    PointerLimits limits;
    limits.noPositions = true;
    return limits;
}

PointerLimits noPresses(std::string command) {
    PointerLimits limits;
    limits.noPresses = true;
    limits.pressesReason = "The buttons are not shared.";
    limits.pressesCommand = std::move(command);
    return limits;
}

// Each kind of gap is told once ever, in one toast with the other when both are new; the way
// to let Lumivid read clicks is pointed at only when there is one.
TEST_F(Recorder, WhatThePointerSourceCouldNotTellIsToldOnceInOneToast) {
    PointerLimits both = noPresses("sudo usermod -aG input $USER");
    both.noPositions = true;
    const struct {
        const char* name;
        PointerLimits limits;
        bool toast;
        bool aboutPointer;
        bool aboutClicks;
        bool pointsAtTheSheet;
    } cases[] = {
        {"nothing missing", {}, false, false, false, false},
        {"no positions", noPositions(), true, true, false, false},
        {"no presses, the input group would help", noPresses("sudo usermod -aG input $USER"), true, false, true, true},
        {"no presses and nothing to do", noPresses(""), true, false, true, false},
        {"both", both, true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        libraryHarness.store().open()->clear();
        notices->toasts.clear();
        recordWithLimits(*this, c.limits);
        ASSERT_EQ(notices->toasts.size(), c.toast ? 1U : 0U);
        if (c.toast) {
            const QString& toast = notices->toasts.front();
            EXPECT_EQ(toast.contains(QStringLiteral("pointer")), c.aboutPointer) << toast.toStdString();
            EXPECT_EQ(toast.contains(QStringLiteral("click")), c.aboutClicks) << toast.toStdString();
            EXPECT_EQ(toast.contains(QStringLiteral("Screen Recording Permission")), c.pointsAtTheSheet)
                << toast.toStdString();
            EXPECT_TRUE(toast.contains(QStringLiteral("zooms by hand in the editor"))) << toast.toStdString();
        }
        // The next recording, on the same desktop, says nothing more.
        recordWithLimits(*this, c.limits);
        EXPECT_EQ(notices->toasts.size(), c.toast ? 1U : 0U);
    }
}

TEST_F(Recorder, AGapToldBeforeLeavesOnlyTheNewOneToTell) {
    recordWithLimits(*this, noPositions());
    ASSERT_EQ(notices->toasts.size(), 1U);
    EXPECT_TRUE(libraryHarness.store().value(SettingsStore::toldNoPointerPositions));
    EXPECT_FALSE(libraryHarness.store().value(SettingsStore::toldNoClicks));

    PointerLimits both = noPresses("sudo usermod -aG input $USER");
    both.noPositions = true;
    recordWithLimits(*this, both);
    ASSERT_EQ(notices->toasts.size(), 2U);
    EXPECT_TRUE(notices->toasts.back().contains(QStringLiteral("mouse buttons")));
    EXPECT_FALSE(notices->toasts.back().contains(QStringLiteral("pointer")));
    EXPECT_TRUE(libraryHarness.store().value(SettingsStore::toldNoClicks));
}

// --- Countdown -------------------------------------------------------------------------------

TEST_F(Recorder, CountdownShowsADigitEvery900MsThenBegins) {
    controller().openBar();
    controller().start();
    // The devices open during the countdown, on a worker thread.
    settlePreparation();
    clock.advance(2699);
    EXPECT_EQ(controller().phase(), RecordingPhase::countdown(1));
    clock.advance(1);
    EXPECT_EQ(controller().phase(), RecordingPhase::recording());
    EXPECT_EQ(screen->starts, 1);
    using Shown = std::vector<std::pair<std::int64_t, int>>;
    EXPECT_EQ(countdown->shown, (Shown{{kStartMs, 3}, {kStartMs + 900, 2}, {kStartMs + 1800, 1}}));
    EXPECT_FALSE(countdown->visible);
    EXPECT_EQ(countdown->lastDisplay->id, 7u);
    controller().finishNow();
}

// The screen is already captured during the countdown (its devices opened early), but the
// recording begins when the countdown ends: nothing from before is in the movie, and the
// elapsed time starts there.
TEST_F(Recorder, NothingFromTheCountdownIsRecorded) {
    controller().openBar();
    controller().start();
    settlePreparation();
    while (controller().phase().is(RecordingPhase::Kind::countdown)) {
        screen->deliver(hostNow(), 0xFFFF0000u);
        clock.advance(33);
    }
    ASSERT_EQ(controller().phase(), RecordingPhase::recording());
    EXPECT_EQ(controller().elapsed(), 0);
    frames(1);
    const fs::path folder = controller().folder();
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    const auto probe = probeMovie(folder / "raw.mov");
    ASSERT_TRUE(probe);
    EXPECT_NEAR(probe->durationSeconds, 1.0, 0.1);
}

TEST_F(Recorder, WithoutCountdownTheCaptureBeginsAtOnce) {
    record();
    EXPECT_TRUE(countdown->shown.empty());
    EXPECT_TRUE(bar->visible);
}

// The interface thread never waits on a device: a screen that takes its time to start holds
// the worker, while the countdown runs out on time and the recording begins the moment the
// device is open.
TEST_F(Recorder, ASlowDeviceOpensOffTheInterfaceThreadAndTheRecordingBeginsWhenItIsOpen) {
    test::SlowScreenStart slow(*screen);
    controller().openBar();
    pressRecord();
    EXPECT_NE(slow.waitUntilHeld(), std::this_thread::get_id());
    clock.advance(2700);
    EXPECT_EQ(controller().phase(), RecordingPhase::countdown(1));
    EXPECT_FALSE(countdown->visible);
    clock.advance(400);  // the device still opening
    slow.open();
    ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
    EXPECT_EQ(controller().elapsed(), 0);
    frames(1);
    EXPECT_NEAR(controller().elapsed(), 0.9, 0.05);  // counted from the moment it began
    const auto handed = stopAndHandOver();
    EXPECT_TRUE(handed && !handed->isEmpty());
}

// Record pressed: the reel's folder is named (the library's disk asked which names are taken) and
// made on the worker that opens the devices, never on the interface thread (a library on a
// sleeping disk would hold it); a folder that cannot be made is a start that failed, its name
// free again and what stands in its place left alone.
TEST_F(Recorder, TheReelFolderIsNamedAndMadeOnTheWorker) {
    const struct {
        const char* name;
        bool inTheWay;  // a plain file already holds the folder's place
    } cases[] = {{"made", false}, {"a file in the way", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetController();
        notices->alerts.clear();
        const std::thread::id interfaceThread = std::this_thread::get_id();
        std::atomic<int> made{0};
        std::atomic<int> named{0};
        std::atomic<bool> onInterface{false};
        std::atomic<bool> namedOnInterface{false};
        chooseFolder = [&](const QDateTime& pressed) {
            ++named;
            if (std::this_thread::get_id() == interfaceThread) namedOnInterface = true;
            return libraryHarness.library().folders().chooseProjectFolder(pressed);
        };
        makeFolder = [&, inTheWay = c.inTheWay](const fs::path& folder) {
            ++made;
            if (std::this_thread::get_id() == interfaceThread) onInterface = true;
            if (inTheWay) {
                fs::create_directories(folder.parent_path());
                std::ofstream(folder) << "in the way";
            }
            return LibraryFolders::makeProjectFolder(folder);
        };
        controller().setCountdownOn(false);
        controller().openBar();
        pressRecord();
        settlePreparation();
        const fs::path folder = controller().folder();
        EXPECT_EQ(named, 1);
        EXPECT_FALSE(namedOnInterface);
        EXPECT_EQ(made, 1);
        EXPECT_FALSE(onInterface);
        if (!c.inTheWay) {
            ASSERT_EQ(controller().phase(), RecordingPhase::recording());
            EXPECT_TRUE(fs::is_directory(folder));
            frames(0.5);
            const auto handed = stopAndHandOver();
            EXPECT_TRUE(handed && !handed->isEmpty());
            continue;
        }
        EXPECT_EQ(controller().phase(), RecordingPhase::idle());
        ASSERT_EQ(notices->alerts.size(), 1u);
        EXPECT_EQ(notices->alerts.front().first, QStringLiteral("Recording couldn’t start"));
        EXPECT_FALSE(screen->running);
        EXPECT_FALSE(libraryHarness.library().folders().isBeingWritten(folder));
        EXPECT_TRUE(fs::is_regular_file(folder));
        fs::remove(folder);
    }
}

// A start given up while its folder is being made, which then fails (a file stood in its
// place): the release behind it leaves that file alone.
TEST_F(Recorder, AStartGivenUpLeavesWhatStoodInItsFolderPlace) {
    std::promise<void> givenUp;
    std::shared_future<void> mayGoOn = givenUp.get_future().share();
    std::atomic<bool> asked{false};
    makeFolder = [&, mayGoOn](const fs::path& folder) {
        fs::create_directories(folder.parent_path());
        std::ofstream(folder) << "in the way";
        asked = true;
        mayGoOn.wait();
        return LibraryFolders::makeProjectFolder(folder);
    };
    controller().setCountdownOn(false);
    controller().openBar();
    pressRecord();
    ASSERT_TRUE(test::waitUntil([&] { return asked.load(); }));
    controller().toggle();  // Esc on the bar while the folder is being made
    givenUp.set_value();
    settlePreparation();
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    EXPECT_FALSE(screen->running);
    const auto left = reelFolders();
    ASSERT_EQ(left.size(), 1u) << "the file in the folder's place";
    EXPECT_TRUE(fs::is_regular_file(left.front()));
    EXPECT_EQ(test::readFile(left.front()), "in the way");
}

struct CancelCase {
    const char* name;
    bool countdown;
    bool whileOpening;  // the cancel comes while the screen is still opening
    RecordingPhase after;
};

void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }

class CancelledStart : public Recorder, public ::testing::WithParamInterface<CancelCase> {};

// Given up before it began, a start leaves nothing open and nothing on disk, and the next
// start records.
TEST_P(CancelledStart, ReleasesEveryDeviceAndTheFolder) {
    microphone->device = "Fake microphone";
    camera->device = "Fake camera";
    controller().setMicOn(true);
    controller().setCameraOn(true);
    controller().setCountdownOn(GetParam().countdown);
    std::optional<test::SlowScreenStart> slow;
    if (GetParam().whileOpening) slow.emplace(*screen);
    controller().openBar();
    pressRecord();
    if (slow) {
        slow->waitUntilHeld();
    } else {
        settlePreparation();
    }
    const fs::path folder = controller().folder();
    if (GetParam().countdown) {
        clock.advance(1000);
        ASSERT_EQ(controller().phase(), RecordingPhase::countdown(2));
        controller().cancelCountdown();
        EXPECT_FALSE(countdown->visible);
    } else {
        controller().toggle();  // Esc on the bar
    }
    EXPECT_EQ(controller().phase(), GetParam().after);
    if (slow) slow->open();
    settlePreparation();
    clock.advance(5000);
    EXPECT_EQ(controller().phase(), GetParam().after);
    EXPECT_FALSE(screen->running);
    EXPECT_FALSE(microphone->running);
    EXPECT_FALSE(camera->running);
    EXPECT_FALSE(pointer->running);
    EXPECT_TRUE(reelFolders().empty());
    EXPECT_FALSE(libraryHarness.library().folders().isBeingWritten(folder));
    EXPECT_TRUE(notices->alerts.empty());

    // The next start records.
    record();
    frames(0.5);
    const auto handed = stopAndHandOver();
    EXPECT_TRUE(handed && !handed->isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Moments, CancelledStart,
                         ::testing::Values(CancelCase{"CountdownOpened", true, false, RecordingPhase::choosing()},
                                           CancelCase{"CountdownOpening", true, true, RecordingPhase::choosing()},
                                           CancelCase{"NoCountdownOpening", false, true, RecordingPhase::idle()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Recorder, SecondStartWhileStartingIsRefused) {
    controller().openBar();
    pressRecord();
    clock.advance(900);
    controller().start();
    controller().start();
    settlePreparation();
    clock.advance(1800);
    EXPECT_EQ(controller().phase(), RecordingPhase::recording());
    EXPECT_EQ(countdown->shown.size(), 3u);
    EXPECT_EQ(screen->starts, 1);
    EXPECT_EQ(reelFolders().size(), 1u);
    controller().finishNow();
}

TEST_F(Recorder, VanishedSourceGoesBackToChoosing) {
    controller().setCountdownOn(false);
    controller().openBar();
    provider->shareable.displays = {test::display(9, {0, 0, 800, 600})};
    controller().start();
    settlePreparation();
    EXPECT_EQ(controller().phase(), RecordingPhase::choosing());
    EXPECT_EQ(screen->starts, 0);
    EXPECT_TRUE(reelFolders().empty());
    // The lists were read again: the new display can be chosen and recorded.
    controller().loadSources();
    EXPECT_EQ(controller().selection(), Kind::display(9));
}

// A screen that breaks off during the countdown (the window closed): the recording cannot
// start, and what was opened for it is let go.
TEST_F(Recorder, CaptureBrokenOffDuringTheCountdownCannotStart) {
    microphone->device = "Fake microphone";
    controller().setMicOn(true);
    controller().openBar();
    controller().start();
    settlePreparation();
    clock.advance(1000);
    screen->fail(Error{ErrorDomain::platform, "The window is no longer open.", "gone"});
    ASSERT_TRUE(test::waitUntil([&] { return !notices->alerts.empty(); }));
    settlePreparation();
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    EXPECT_FALSE(countdown->visible);
    EXPECT_FALSE(microphone->running);
    EXPECT_FALSE(pointer->running);
    EXPECT_TRUE(reelFolders().empty());
    EXPECT_EQ(notices->alerts[0].first, "Recording couldn’t start");
    EXPECT_EQ(notices->alerts[0].second, "The window is no longer open.");
    clock.advance(5000);  // the countdown's timer is gone
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
}

// --- Areas -----------------------------------------------------------------------------------

struct AreaCase {
    double scale;
    QRectF area;                  // points
    std::optional<QRect> target;  // the pixels asked of the screen source; none: whole display
    QSize frames;                 // the size every frame must have: the movie's
};

void PrintTo(const AreaCase& c, std::ostream* os) {
    *os << c.area.width() << "x" << c.area.height() << " at scale " << c.scale;
}

class AreaRecording : public Recorder, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(AreaRecording, RecordsTheAreaInPixelsOrTheWholeDisplayAtTheMoviesSize) {
    const double scale = GetParam().scale;
    provider->shareable.displays = {
        test::display(7, {0, 0, static_cast<int>(640 * scale), static_cast<int>(360 * scale)}, "", scale)};
    screen->sourceSize = provider->shareable.displays[0].frame.size();
    controller().setCountdownOn(false);
    controller().openBar();
    controller().setMode(RecordingMode::area);
    picker->finish(GetParam().area);
    controller().start();
    ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
    EXPECT_EQ(screen->lastConfig->target.area, GetParam().target);
    // A source whose picture is not the listed size (a Wayland desktop's stream of another or a
    // scaled display) is asked for frames of the movie's size, never its own.
    EXPECT_EQ(screen->lastConfig->frameSize, std::optional<QSize>(GetParam().frames));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, AreaRecording,
    ::testing::Values(AreaCase{1, {10, 20, 300, 200}, QRect(10, 20, 300, 200), {300, 200}},
                      AreaCase{2, {10, 20, 300, 200}, QRect(20, 40, 600, 400), {600, 400}},
                      AreaCase{1, {10, 20, 300, 63}, std::nullopt, {640, 360}},
                      // Clipped to the display first: 40 points remain.
                      AreaCase{1, {600, 20, 300, 200}, std::nullopt, {640, 360}}));

// --- Pause -----------------------------------------------------------------------------------

TEST_F(Recorder, PauseAndResumeTakeOneHostTimeEach) {
    controller().togglePause();  // not recording: nothing
    EXPECT_FALSE(controller().isPaused());
    record();
    clock.advance(1000);
    const double pausedAt = hostNow();
    controller().togglePause();
    EXPECT_TRUE(controller().isPaused());
    clock.advance(700);
    const double resumedAt = hostNow();
    controller().togglePause();
    ASSERT_EQ(controller().pauses().gaps().size(), 1u);
    EXPECT_EQ(controller().pauses().gaps()[0], (PauseClock::Gap{pausedAt, resumedAt}));
    clock.advance(500);  // five ticks
    EXPECT_NEAR(controller().elapsed(), 1.5, 1e-9);
}

// --- The recorder toggle ---------------------------------------------------------------------

TEST_F(Recorder, ToggleActsByPhase) {
    controller().toggle();
    EXPECT_EQ(controller().phase(), RecordingPhase::choosing());
    controller().toggle();
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    EXPECT_FALSE(bar->visible);
    controller().toggle();
    pressRecord();
    controller().toggle();
    EXPECT_EQ(controller().phase(), RecordingPhase::choosing());
    controller().start();
    settlePreparation();
    clock.advance(2700);
    ASSERT_EQ(controller().phase(), RecordingPhase::recording());
    controller().toggle();
    EXPECT_EQ(controller().phase(), RecordingPhase::finishing());
    controller().toggle();  // finishing: nothing
    EXPECT_EQ(controller().phase(), RecordingPhase::finishing());
    controller().finishNow();
}

TEST_F(Recorder, OpenBarDuringARecordingKeepsItsStop) {
    record();
    const int hides = bar->hides;
    controller().openBar();
    EXPECT_EQ(controller().phase(), RecordingPhase::recording());
    EXPECT_EQ(bar->hides, hides);
    EXPECT_TRUE(bar->visible);
    controller().stop();
    EXPECT_EQ(controller().phase(), RecordingPhase::finishing());
    controller().finishNow();
}

// --- Names -----------------------------------------------------------------------------------

TEST(RecordingName, IsTheHandOverMomentInTheLocale) {
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 42));
    EXPECT_EQ(recordingName(when, QLocale(QLocale::English, QLocale::UnitedStates)), "Recording Mar 5, 14:07");
}

}  // namespace
}  // namespace lumivid
