/*
 * Drives the recording controller through the harness's fake clock, pointer, screen, microphone,
 * camera, window provider, bar and notices, from pressing record to handing a finished reel over.
 * It checks what is left behind: the reel folder with raw.mov and events.json, the project that
 * loads from it, the crash journal, the library entries and the toasts and alerts. A typical test
 * starts a recording, feeds frames while the fake clock moves on, stops with stopAndHandOver and
 * then loads the folder. Click and pointer rows are read as time, x and y, with x and y as
 * fractions of the captured picture. Looping tests call resetController between cases, and work
 * that finishes later is awaited with test::waitUntil or settlePreparation.
 */
#include <gtest/gtest.h>

#include "app/recorder_panels/bar_controls.h"
#include "app/recorder_panels/recording_bar.h"

#include "core/media/movie_probe.h"
#include "core/media/movie_tracks.h"
#include "core/model/auto_zoom.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"
#include "core/recording/recording_journal.h"
#include "recorder_harness.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

using test::RecorderHarness;
namespace fs = std::filesystem;

// Fixture joining gtest with the recorder harness, so each test reaches the fake devices, clock,
// bar and notices directly as members.
class HandOver : public ::testing::Test, public RecorderHarness {
protected:
    // A decode failure is recorded as a non-fatal failure and an empty log comes back, so the
    // caller's later size assertions fail instead of dereferencing an empty result.
    RecordingEvents events(const fs::path& folder) {
        auto decoded = RecordingEvents::decodeFile(test::readFile(folder / "events.json"));
        EXPECT_TRUE(decoded);
        return decoded ? *decoded : RecordingEvents();
    }
};

// One second recorded, one second paused, then one more second with a click. The paused second
// must be cut from movie time, so the duration is about 2.0 and not 3.0.
TEST_F(HandOver, ARecordingBecomesAnOpenReel) {
    record();
    pointer->sample(hostNow(), {320, 180});
    frames(1);
    controller().togglePause();
    clock.advance(1000);
    controller().togglePause();
    pointer->press(hostNow(), {160, 90});
    frames(1);
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    const fs::path folder = handed->toStdString();

    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    EXPECT_FALSE(bar->visible);
    const auto reel = Project::load(folder);
    ASSERT_TRUE(reel);
    // rfind from position 0 can match only at the start, so this checks that the name begins with
    // "Recording ".
    EXPECT_EQ(reel->info().name.rfind("Recording ", 0), 0u);
    EXPECT_NEAR(reel->info().duration, 2.0, 0.1);
    EXPECT_FALSE(reel->info().hasAudio);
    EXPECT_FALSE(reel->info().hasCamera);
    // recorded holds the reels handed over to be opened; there must be exactly one, for this
    // folder.
    ASSERT_EQ(recorded.size(), 1u) << "handed over to be opened";
    EXPECT_EQ(recorded.front().folder(), folder);
    EXPECT_EQ(recorded.front().info().name, reel->info().name);
    EXPECT_EQ(notices->mainShown, 1);

    const RecordingEvents log = events(folder);
    EXPECT_DOUBLE_EQ(log.duration, reel->info().duration);
    ASSERT_EQ(log.clicks.size(), 1u);
    // Clicked one paused second after the first second: at 1.0 s of the movie.
    EXPECT_NEAR(log.clicks[0][0], 1.0, 0.04);
    // 160 of a 640-pixel-wide picture and 90 of 360 pixels high both give 0.25.
    EXPECT_DOUBLE_EQ(log.clicks[0][1], 0.25);
    EXPECT_DOUBLE_EQ(log.clicks[0][2], 0.25);
    ASSERT_FALSE(log.cursor.empty());
    // The first pointer row comes from the sample taken before any frame and is expected at movie
    // time 0.
    EXPECT_NEAR(log.cursor[0][0], 0, 0.04);
}

TEST_F(HandOver, ARecordingKeepsAJournalUntilItsReelIsWritten) {
    record();
    // The path is taken while recording, since after the hand-over the journal is expected to be
    // gone.
    const fs::path journalPath = RecordingJournal::pathIn(controller().folder());
    pointer->sample(hostNow(), {320, 180});
    frames(0.5);
    pointer->press(hostNow(), {160, 90});
    frames(1.0);
    // What a crash now would leave: the name, the first frame and the click are on the disk.
    std::optional<RecordingJournal> journal;
    // The journal is polled until a read shows a click, because it may reach the disk after the
    // press returns.
    ASSERT_TRUE(test::waitUntil([&] {
        if (auto read = RecordingJournal::read(journalPath); read && !read->clicks.empty()) journal = *read;
        return journal.has_value();
    }));
    EXPECT_EQ(journal->name.rfind("Recording ", 0), 0u);
    EXPECT_TRUE(journal->firstFrameHost.has_value());
    EXPECT_FALSE(journal->camera);
    // The journal already holds the same normalised position as the reel's log, 160/640 = 0.25.
    EXPECT_DOUBLE_EQ(journal->clicks[0][1], 0.25);
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    EXPECT_TRUE(Project::load(handed->toStdString()).ok());
    EXPECT_FALSE(fs::exists(journalPath)) << "a reel stopped normally has nothing to recover";
}

TEST_F(HandOver, StopWhilePausedClosesThePauseAtTheStop) {
    record();
    frames(1);
    controller().togglePause();
    clock.advance(2000);
    // Taken before stopping while still paused; the open pause gap must close at exactly this host
    // time.
    const double stoppedAt = hostNow();
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    ASSERT_EQ(controller().pauses().gaps().size(), 1u);
    EXPECT_EQ(controller().pauses().gaps()[0].end, stoppedAt);
    // The two paused seconds are left out, so only the first recorded second counts.
    EXPECT_NEAR(Project::load(handed->toStdString())->info().duration, 1.0, 0.1);
}

// A press on one of our own windows (the bar, the main window, its menus and sheets, all left out
// of the picture) is no click of the recording: no click row, so no zoom and no ripple on what
// lies beneath. Where the pointer was stays in the pointer log.
TEST_F(HandOver, APressOnOurOwnWindowIsNoClickOnlyWhereThePointerWas) {
    struct Press {
        QPoint at;
        PointerButton button;
        bool onOwnWindow;
    };
    // The presses alternate between our own windows and the recorded program, with both buttons on
    // each side, so the filter is shown to depend on the window and not on the button.
    const Press presses[] = {
        {{160, 90}, PointerButton::left, true},    // Pause on the bar
        {{480, 270}, PointerButton::left, false},  // the recorded program
        {{320, 180}, PointerButton::right, true},  // a menu of the main window
        {{64, 36}, PointerButton::right, false},
    };
    record();
    frames(0.5);
    for (const Press& press : presses) {
        pointer->press(hostNow(), press.at, press.button, press.onOwnWindow);
        frames(0.5);
    }
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    const RecordingEvents log = events(handed->toStdString());
    std::vector<std::pair<double, double>> clicked;
    for (const auto& row : log.clicks) clicked.emplace_back(row[1], row[2]);
    // Only the two presses with onOwnWindow false remain, in order: 480/640 and 270/360 give 0.75,
    // and 64/640 and 36/360 give 0.1.
    EXPECT_EQ(clicked, (std::vector<std::pair<double, double>>{{0.75, 0.75}, {0.1, 0.1}}));
    // Every press, on our own window or not, must leave a pointer row at its spot. Press i comes
    // after the 0.5 s lead-in plus i half-second steps, so i = 0 is at 0.5 s and i = 3 at 2.0 s,
    // matched within 0.05 s and exactly in x and y.
    for (std::size_t i = 0; i < std::size(presses); ++i) {
        const double x = presses[i].at.x() / 640.0;
        const double y = presses[i].at.y() / 360.0;
        const double t = 0.5 * static_cast<double>(i + 1);
        EXPECT_TRUE(
            std::any_of(log.cursor.begin(), log.cursor.end(),
                        [&](const auto& row) { return std::abs(row[0] - t) < 0.05 && row[1] == x && row[2] == y; }))
            << "the pointer row of press " << i;
    }
    const auto reel = Project::load(handed->toStdString());
    ASSERT_TRUE(reel);
    // The reel's zooms come from the filtered clicks alone: there must be as many as
    // AutoZoom::segments gives for the logged clicks and duration.
    EXPECT_EQ(reel->info().settings.zooms.size(), AutoZoom::segments(log.clicks, log.duration, 2.0).size());
}

TEST_F(HandOver, SecondStopDoesNothing) {
    record();
    frames(0.5);
    // A second stop while the first is still finishing must neither change the phase nor start
    // another finish.
    controller().stop();
    controller().stop();
    EXPECT_EQ(controller().phase(), RecordingPhase::finishing());
    // finishNow completes the pending finish at once, leaving the controller idle.
    controller().finishNow();
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
}

TEST_F(HandOver, NoFramesLeaveNoFolderAndOpenNothing) {
    record();
    // Only time passes; no screen frame is ever delivered.
    clock.advance(1000);
    const auto handed = stopAndHandOver();
    // The hand-over still answers, but with an empty folder string, and nothing is kept or opened.
    ASSERT_TRUE(handed);
    EXPECT_TRUE(handed->isEmpty());
    EXPECT_TRUE(reelFolders().empty());
    EXPECT_TRUE(recorded.empty());
    EXPECT_EQ(notices->mainShown, 0);
}

TEST_F(HandOver, FailedStartClosesEveryDeviceAndRemovesTheFolder) {
    // Microphone and camera are set to open before the screen start fails, so the test can check
    // that each was started once and then closed again.
    microphone->device = "Fake microphone";
    camera->device = "Fake camera";
    controller().setMicOn(true);
    controller().setCameraOn(true);
    screen->startFailure = Error{ErrorDomain::platform, "The display is no longer connected.", "unknown"};
    controller().setCountdownOn(false);
    controller().openBar();
    controller().start();
    // The devices open on a worker thread; the failure comes back from there.
    settlePreparation();
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    EXPECT_EQ(microphone->starts, 1);
    EXPECT_EQ(camera->starts, 1);
    EXPECT_FALSE(microphone->running);
    EXPECT_FALSE(camera->running);  // the camera light goes off
    EXPECT_FALSE(pointer->running);
    EXPECT_TRUE(reelFolders().empty());
    EXPECT_FALSE(bar->visible);
    ASSERT_EQ(notices->alerts.size(), 1u);
    // The alert title is fixed, and its text is the error's message as given.
    EXPECT_EQ(notices->alerts[0].first, "Recording couldn’t start");
    EXPECT_EQ(notices->alerts[0].second, "The display is no longer connected.");
}

TEST_F(HandOver, ACaptureThatBreaksOffIsKeptAndTheUserIsTold) {
    record();
    frames(1);
    std::optional<QString> handed;
    // The test listens to handedOver directly, because here the capture failure ends the recording
    // by itself and no stop call returns a folder.
    QObject::connect(&controller(), &RecordingController::handedOver, &controller(),
                     [&handed](const QString& folder) { handed = folder; });
    screen->fail(Error{ErrorDomain::platform, "The window is no longer open.", "gone"});
    ASSERT_TRUE(test::waitUntil([&] { return handed.has_value(); }));
    ASSERT_FALSE(handed->isEmpty());
    // The broken-off capture is still kept as a loadable reel.
    EXPECT_TRUE(Project::load(handed->toStdString()));
    ASSERT_EQ(notices->toasts.size(), 1u);
    EXPECT_TRUE(notices->toasts[0].contains("The window is no longer open."));
    // The capture failure is reported as a toast carrying the error's message, with no alert,
    // unlike a failed start.
    EXPECT_TRUE(notices->alerts.empty());
}

// One microphone case: whether a device exists, whether it delivers, the expected hasAudio of the
// reel, whether raw.mov has a sound track, and the bar note.
struct SoundCase {
    bool device;
    bool delivers;
    bool hasAudio;
    bool soundTrack;  // raw.mov has one (which then reads)
    const char* bar;  // the recording face's note
};

// gtest prints a parameter through this overload in failure messages; only the device and delivery
// flags are shown.
void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << (c.device ? "a microphone" : "no microphone") << (c.delivers ? " with sound" : "");
}

// Parameterised over SoundCase while reusing the HandOver harness and its events helper.
class Microphone : public HandOver, public ::testing::WithParamInterface<SoundCase> {};

// The reel has sound only when sound really came; without a microphone the bar says so as the
// recording starts, and raw.mov gets no sound track that nothing could fill.
TEST_P(Microphone, HasAudioOnlyWhenSoundReallyCame) {
    if (GetParam().device) microphone->device = "Fake microphone";
    controller().setMicOn(true);
    record();
    RecordingBarPanel panel(controller());
    EXPECT_EQ(panel.deviceLossNote()->text(), QString::fromUtf8(GetParam().bar));
    // The note is visible only when there is no device; with a device, even a silent one, it is
    // hidden and its text is empty.
    EXPECT_EQ(panel.deviceLossNote()->isVisibleTo(&panel), GetParam().device == false);
    // Thirty steps of 33 ms make about one second of screen frames, and the microphone delivers at
    // each step only in the cases that say so.
    for (int i = 0; i < 30; ++i) {
        if (GetParam().delivers) microphone->deliver(hostNow(), 1600, 0.1f);
        screen->deliver(hostNow());
        clock.advance(33);
    }
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    EXPECT_EQ(Project::load(handed->toStdString())->info().hasAudio, GetParam().hasAudio);
    const auto tracks = MovieTracks::load(fs::path(handed->toStdString()) / "raw.mov");
    ASSERT_TRUE(tracks) << tracks.error().describe();
    // A silent device still gets a sound track in raw.mov while hasAudio stays false; without a
    // device there is no track at all.
    EXPECT_EQ(tracks->hasSound, GetParam().soundTrack);
    if (tracks->hasSound) {
        EXPECT_TRUE(tracks->sound) << "the sound track's length is known";
    }
    EXPECT_TRUE(notices->toasts.empty()) << "told on the bar, not again when saved";
}

// Test names come from the generator: NoDevice without a device, otherwise Sound or Silent
// depending on delivery.
INSTANTIATE_TEST_SUITE_P(Devices, Microphone,
                         ::testing::Values(SoundCase{false, false, false, false, "No microphone"},
                                           SoundCase{true, false, false, true, ""},
                                           SoundCase{true, true, true, true, ""}),
                         [](const auto& info) {
                             if (!info.param.device) return std::string("NoDevice");
                             return std::string(info.param.delivers ? "Sound" : "Silent");
                         });

// A microphone or a camera that stops part-way (unplugged, its sound server gone) does not end
// the recording: the screen goes on being recorded, the bar says what stopped while it runs,
// and the saved reel's toast says where.
TEST_F(HandOver, ADeviceThatStopsIsToldAndTheRecordingGoesOn) {
    struct Case {
        const char* name;
        std::optional<double> microphoneStops;  // seconds into the recording
        std::optional<double> cameraStops;
        bool microphoneStopsInTheCountdown = false;
        const char* bar;
        const char* toast;
    };
    // Stop times are seconds into the recording, and the toasts show minutes and whole seconds, so
    // 1.5 reads 0:01, 2.5 reads 0:02 and a stop in the countdown reads 0:00.
    const Case cases[] = {
        {"microphone", 1.5, std::nullopt, false, "Microphone stopped",
         "Recording saved — the microphone stopped at 0:01."},
        {"camera", std::nullopt, 2.5, false, "Camera stopped", "Recording saved — the camera stopped at 0:02."},
        {"both", 1.5, 2.5, false, "Microphone and camera stopped",
         "Recording saved — the microphone stopped at 0:01 and the camera at 0:02."},
        {"microphone in the countdown", std::nullopt, std::nullopt, true, "Microphone stopped",
         "Recording saved — the microphone stopped at 0:00."},
    };
    const Error unplugged{ErrorDomain::platform, "The device stopped delivering.", "Input/output error"};
    microphone->device = "Fake microphone";
    camera->device = "Fake camera";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh controller and an empty toast list, because the fixture's
        // notices persist across the loop.
        resetController();
        notices->toasts.clear();
        controller().setMicOn(true);
        controller().setCameraOn(true);
        controller().setCountdownOn(c.microphoneStopsInTheCountdown);
        controller().openBar();
        controller().start();
        // With the countdown on, preparation is settled first so that the microphone is already
        // open when it fails. The fake clock then moves on 2700 ms before the test waits for the
        // recording phase.
        if (c.microphoneStopsInTheCountdown) {
            settlePreparation();
            microphone->fail(unplugged);
            clock.advance(2700);
        }
        ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
        RecordingBarPanel bar(controller());

        // Four seconds of screen, sound and camera, each device until it stops.
        for (int i = 0; i < 120; ++i) {
            // 120 steps of 33 ms make about four seconds. A device fails at the first step at or
            // past its stop time and is still handed deliveries afterwards.
            const double elapsed = i / 30.0;
            if (c.microphoneStops && elapsed >= *c.microphoneStops) microphone->fail(unplugged);
            if (c.cameraStops && elapsed >= *c.cameraStops) camera->fail(unplugged);
            microphone->deliver(hostNow(), 1600, 0.1f);
            camera->deliver(hostNow());
            screen->deliver(hostNow());
            clock.advance(33);
        }
        // The note is polled rather than read once, because the test does not assume it is set
        // when the loop ends.
        ASSERT_TRUE(test::waitUntil([&] { return bar.deviceLossNote()->text() == c.bar; }));
        EXPECT_EQ(controller().phase(), RecordingPhase::recording()) << "the recording goes on";
        EXPECT_TRUE(screen->running);
        EXPECT_TRUE(bar.deviceLossNote()->isVisibleTo(&bar));
        // The note's geometry is relative to its parent, so it is shifted by the parent's position
        // into the frame that the pill rectangle is compared in.
        EXPECT_TRUE(bar.pillRect().contains(
            bar.deviceLossNote()->geometry().translated(bar.deviceLossNote()->parentWidget()->pos())))
            << "the pill grows to hold it";
        EXPECT_TRUE(notices->toasts.empty()) << "told on the bar while it records";

        const auto handed = stopAndHandOver();
        ASSERT_TRUE(handed && !handed->isEmpty());
        EXPECT_EQ(notices->toasts, std::vector<QString>{QString::fromUtf8(c.toast)});
        EXPECT_TRUE(notices->alerts.empty());
        const auto reel = Project::load(handed->toStdString());
        ASSERT_TRUE(reel);
        EXPECT_NEAR(reel->info().duration, 4.0, 0.1) << "the screen was recorded to the stop";
        // Only a microphone lost before the recording began leaves the reel without audio; one
        // lost part-way keeps the sound it had delivered.
        EXPECT_EQ(reel->info().hasAudio, !c.microphoneStopsInTheCountdown);
        EXPECT_TRUE(reel->info().hasCamera);
        // The record of lost devices is cleared by the hand-over.
        EXPECT_FALSE(controller().deviceLoss().any()) << "the next recording starts without it";
    }
}

// A camera switched on with none there: the recording goes on without it, the bar says so as it
// begins, and the reel keeps that none was found, so the editor does not ask to turn it on.
TEST_F(HandOver, ACameraSwitchedOnButNotFoundIsToldAndKeptWithTheReel) {
    struct Case {
        const char* what;
        bool on;
        bool device;
        const char* bar;
        bool hasCamera;
        bool cameraNotFound;
    };
    // Only the camera switched on with none found shows a bar note and marks the reel
    // cameraNotFound; a camera switched off is not a loss.
    const Case cases[] = {
        {"a camera", true, true, "", true, false},
        {"no camera", true, false, "No camera", false, true},
        {"the camera off", false, false, "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetController();
        if (c.device) {
            camera->device = "Fake camera";
        } else {
            camera->device.reset();
        }
        controller().setCameraOn(c.on);
        record();
        RecordingBarPanel panel(controller());
        EXPECT_EQ(panel.deviceLossNote()->text(), QString::fromUtf8(c.bar));
        // *c.bar != 0 holds for a non-empty string, so the note must be visible exactly when some
        // text is expected.
        EXPECT_EQ(panel.deviceLossNote()->isVisibleTo(&panel), *c.bar != 0);
        for (int i = 0; i < 30; ++i) {
            camera->deliver(hostNow());
            screen->deliver(hostNow());
            clock.advance(33);
        }
        const auto handed = stopAndHandOver();
        ASSERT_TRUE(handed && !handed->isEmpty());
        const auto reel = Project::load(handed->toStdString());
        ASSERT_TRUE(reel);
        EXPECT_EQ(reel->info().hasCamera, c.hasCamera);
        EXPECT_EQ(reel->info().cameraNotFound, c.cameraNotFound);
    }
}

TEST_F(HandOver, CameraOffsetReachesTheReel) {
    camera->device = "Fake camera";
    controller().setCameraOn(true);
    record();
    screen->deliver(hostNow());
    // The camera's first frame comes 300 ms after the screen's first frame, which is the 0.3 s
    // offset expected in the reel.
    clock.advance(300);
    for (int i = 0; i < 20; ++i) {
        camera->deliver(hostNow());
        screen->deliver(hostNow());
        clock.advance(33);
    }
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    const auto reel = Project::load(handed->toStdString());
    EXPECT_TRUE(reel->info().hasCamera);
    EXPECT_NEAR(reel->info().cameraOffset, 0.3, 1e-6);
    EXPECT_TRUE(fs::exists(reel->cameraURL()));
}

TEST_F(HandOver, UnwritablePointerLogIsReportedAndTheReelStillRegistered) {
    record();
    frames(1);
    // A folder where the file should go: the log cannot be written.
    fs::create_directories(controller().folder() / "events.json" / "in-the-way");
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    EXPECT_TRUE(Project::load(handed->toStdString()));
    ASSERT_EQ(notices->toasts.size(), 1u);
    // The reel is still loadable, and the lost log is reported once as a toast.
    EXPECT_EQ(notices->toasts[0], "The pointer and clicks of this recording couldn’t be saved.");
}

TEST_F(HandOver, WindowRecordingFollowsTheMovedWindow) {
    // The window sits at 100, 100 and is 400 by 300, and the capture source has the same size.
    provider->shareable.windows = {test::window(10, {100, 100, 400, 300})};
    screen->sourceSize = {400, 300};
    controller().setCountdownOn(false);
    controller().openBar();
    controller().setMode(RecordingMode::window);
    controller().start();
    ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
    // These are the full window listings made by the start; following the window must not add to
    // them.
    const int listings = provider->calls;
    frames(0.2);
    provider->shareable.windows[0].frame.moveTo(500, 300);
    frames(0.6);                            // the tick looks at the window twice a second
    pointer->press(hostNow(), {700, 450});  // the middle of the moved window
    frames(0.2);
    // Following asks for that window alone, never for every window.
    EXPECT_GT(provider->frameCalls, 0);
    EXPECT_EQ(provider->calls, listings);
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    const RecordingEvents log = events(handed->toStdString());
    ASSERT_EQ(log.clicks.size(), 1u);
    // After the move to 500, 300, the press at 700, 450 lies 200 and 150 pixels into the 400 by
    // 300 window, which gives 0.5 on both axes only if the moved frame was picked up.
    EXPECT_DOUBLE_EQ(log.clicks[0][1], 0.5);
    EXPECT_DOUBLE_EQ(log.clicks[0][2], 0.5);
}

// The window the desktop's own dialog chooses: the movie has the size of its stream, not the
// list's stand-in, the pointer is logged in the stream's own pixels, and with no place on the
// screen to follow it is never asked about (the recording goes on where it is not listed).
TEST_F(HandOver, AWindowTheDesktopChoosesRecordsAtItsStreamsSizeUnfollowed) {
    // The listed frame is 640 by 360 while the stream is 500 by 400, and both the movie and the
    // click must go by the stream.
    WindowInfo chosen = test::window(99, {0, 0, 640, 360}, "Chosen in the dialog");
    chosen.chosenByDesktop = true;
    provider->shareable.windows = {chosen};
    screen->sourceSize = {500, 400};
    controller().setCountdownOn(false);
    controller().openBar();
    controller().setMode(RecordingMode::window);
    controller().start();
    ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
    ASSERT_TRUE(screen->lastConfig);
    EXPECT_EQ(screen->lastConfig->target.kind, CaptureTarget::Kind::window);
    // No frame size is forced on the capture, so the movie takes the stream's own size.
    EXPECT_EQ(screen->lastConfig->frameSize, std::nullopt);
    frames(0.2);
    // The window drops out of the list, yet the recording must stay in the recording phase and no
    // frame query may be made.
    provider->shareable.windows.clear();
    frames(0.6);                            // the tick would look at a followed window twice a second
    // 250 of 500 and 200 of 400 give 0.5, measured against the stream rather than the listed 640
    // by 360 frame.
    pointer->press(hostNow(), {250, 200});  // the middle of the window's stream
    frames(0.2);
    EXPECT_EQ(provider->frameCalls, 0);
    EXPECT_EQ(controller().phase(), RecordingPhase::recording());
    const auto handed = stopAndHandOver();
    ASSERT_TRUE(handed && !handed->isEmpty());
    const auto probe = probeMovie(handed->toStdString() + "/raw.mov");
    ASSERT_TRUE(probe);
    EXPECT_EQ(QSize(probe->width, probe->height), screen->sourceSize);
    const RecordingEvents log = events(handed->toStdString());
    ASSERT_EQ(log.clicks.size(), 1u);
    EXPECT_DOUBLE_EQ(log.clicks[0][1], 0.5);
    EXPECT_DOUBLE_EQ(log.clicks[0][2], 0.5);
}

TEST_F(HandOver, QuitWaitsUntilTheMovieIsFinished) {
    record();
    frames(1);
    const fs::path folder = controller().folder();
    controller().finishNow();  // no event loop runs in between
    EXPECT_EQ(controller().phase(), RecordingPhase::idle());
    // The movie, the pointer log and the project must all be on disk by the time finishNow
    // returns.
    const auto probe = probeMovie(folder / "raw.mov");
    ASSERT_TRUE(probe);
    EXPECT_NEAR(probe->durationSeconds, 1.0, 0.1);
    EXPECT_TRUE(fs::exists(folder / "events.json"));
    const auto reel = Project::load(folder);
    ASSERT_TRUE(reel) << "registered before it returned";
    EXPECT_EQ(reel->info().name.rfind("Recording ", 0), 0u);
}

// However far a recording has got when the application is asked to end, the quit hears once
// everything under way has ended, and a recording under way is a registered reel by then.
TEST_F(HandOver, QuitHearsOnceEverythingUnderWayHasEnded) {
    // Each stage is as far as a recording has got when the quit is asked for; only recording and
    // finishing have a movie to keep as a reel.
    enum class Stage { choosing, preparing, countdown, recording, finishing };
    const struct {
        const char* name;
        Stage stage;
        bool leavesReel;
    } cases[] = {
        {"choosing", Stage::choosing, false},   {"preparing", Stage::preparing, false},
        {"countdown", Stage::countdown, false}, {"recording", Stage::recording, true},
        {"finishing", Stage::finishing, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resetController();
        const std::size_t reelsBefore = reelFolders().size();
        std::optional<test::SlowScreenStart> slow;
        // A slow screen start holds preparation open so the quit arrives in the middle of it. It
        // is released only after finishBeforeQuit has been called.
        if (c.stage == Stage::preparing) slow.emplace(*screen);
        controller().setCountdownOn(c.stage == Stage::countdown);
        controller().openBar();
        if (c.stage != Stage::choosing) pressRecord();
        if (c.stage == Stage::preparing) slow->waitUntilHeld();
        // For the countdown stage, preparation is settled so that the controller is counting down
        // when the quit comes.
        if (c.stage == Stage::countdown) settlePreparation();
        if (c.stage == Stage::recording || c.stage == Stage::finishing) {
            ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
            frames(0.5);
        }
        if (c.stage == Stage::finishing) controller().stop();

        int told = 0;
        // The callback counts its calls: none may happen inside finishBeforeQuit, exactly one must
        // happen later, and opening the bar afterwards must not add another.
        controller().finishBeforeQuit([&] { ++told; });
        if (slow) slow->open();
        EXPECT_EQ(told, 0) << "told from the event loop, not from inside the call";
        ASSERT_TRUE(test::waitUntil([&] { return told > 0; }));
        EXPECT_EQ(controller().phase(), RecordingPhase::idle());
        EXPECT_FALSE(controller().isPreparing());
        EXPECT_FALSE(controller().isHandingOver());
        EXPECT_FALSE(bar->visible);
        const auto folders = reelFolders();
        // The count is compared with the total taken before the case, because reels from earlier
        // cases stay.
        ASSERT_EQ(folders.size(), reelsBefore + (c.leavesReel ? 1 : 0));
        if (c.leavesReel) {
            EXPECT_TRUE(Project::load(controller().folder())) << "the reel's project file is written";
        }
        // Nothing new starts while the application ends.
        controller().openBar();
        EXPECT_EQ(controller().phase(), RecordingPhase::idle());
        EXPECT_EQ(told, 1);
    }
}

TEST_F(HandOver, NewRecordingMayStartWhileTheLastIsRegistered) {
    record();
    frames(0.5);
    controller().stop();
    // The first recording is awaited only until idle, not until it is registered, so the second
    // can start while the first is still being registered.
    ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::idle(); }));
    screen->starts = 0;
    controller().openBar();
    controller().start();
    ASSERT_TRUE(test::waitUntil([&] { return controller().phase() == RecordingPhase::recording(); }));
    frames(0.5);
    const auto handed = stopAndHandOver();
    EXPECT_TRUE(handed && !handed->isEmpty());
    // Both reels must end up in the library, whichever registration finishes first.
    EXPECT_TRUE(test::waitUntil([&] { return libraryHarness.library().reels().projects().size() == 2; }));
}

}  // namespace
}  // namespace lumivid
