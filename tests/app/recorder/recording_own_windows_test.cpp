// A desktop whose frames show our own windows wherever they are (a Wayland desktop shares its
// screen as it composes it): a display or an area is recorded with the main window and the bar
// out of the way, frames from before they left are dropped, and the user hears once how to stop
// without the bar. A desktop that keeps our windows out (X11) changes nothing.

#include <gtest/gtest.h>

#include "app/library_model/recorder_key.h"

#include <QImage>

#include <optional>
#include <vector>

#include "core/media/movie_reader.h"
#include "recorder_harness.h"

namespace lumivid {
namespace {

using test::RecorderHarness;

const QRect kOwnWindowsLeftDisplay(0, 0, 640, 360);
const QRect kOwnWindowsRightDisplay(640, 0, 640, 360);
// Where the bar would sit on each display.
const QRect kBarOnLeftDisplay(200, 300, 240, 50);
const QRect kBarOnRightDisplay(840, 300, 240, 50);

// Two displays side by side and one window, on a desktop that shows our windows in its frames or
// not; the bar placed already (it shows while choosing).
void setUpOwnWindowsDesk(RecorderHarness& h, bool showsOurWindows, std::optional<QRect> barWhere) {
    h.provider->shareable.displays = {test::display(7, kOwnWindowsLeftDisplay, "Left"),
                                      test::display(8, kOwnWindowsRightDisplay, "Right")};
    h.provider->shareable.windows = {test::window(10, {20, 20, 320, 200})};
    h.screen->ownWindowsShown = showsOurWindows;
    h.bar->where = barWhere;
}

// Opens the bar and chooses what to record, as the user would.
void chooseOwnWindowsRecording(RecorderHarness& h, RecordingMode mode) {
    h.controller().openBar();
    h.controller().setMode(mode);
    if (mode == RecordingMode::area) h.picker->finish(QRectF(10, 10, 200, 100));
}

TEST(OwnWindowsRecording, StepAsideForADisplayOrAnAreaAndComeBackAfter) {
    struct Case {
        const char* what;
        bool showsOurWindows;
        RecordingMode mode;
        std::optional<QRect> barWhere;
        std::vector<QRect> sharedDisplays;  // the displays the desktop may be sharing; none: not said
        bool mainOnScreen;                   // before the recording
        bool mainAway;                       // while it records
        bool barAway;
    };
    const RecordingMode display = RecordingMode::display;
    const Case cases[] = {
        {"a display, the bar on it", true, display, kBarOnLeftDisplay, {kOwnWindowsLeftDisplay}, true, true, true},
        {"an area, the bar on its display", true, RecordingMode::area, kBarOnLeftDisplay, {kOwnWindowsLeftDisplay},
         true, true, true},
        {"a display the desktop did not say", true, display, kBarOnRightDisplay, {}, true, true, true},
        {"a display, the bar not placed yet", true, display, std::nullopt, {kOwnWindowsLeftDisplay}, true, true, true},
        {"a display, the bar on another display", true, display, kBarOnRightDisplay, {kOwnWindowsLeftDisplay}, true,
         true, false},
        {"the desktop shared the bar's display, not the one listed", true, display, kBarOnRightDisplay,
         {kOwnWindowsRightDisplay}, true, true, true},
        // A portal that cannot tell the two apart: the bar steps aside from both.
        {"either display, the bar on the one not listed", true, display, kBarOnRightDisplay,
         {kOwnWindowsLeftDisplay, kOwnWindowsRightDisplay}, true, true, true},
        {"either display, the bar on the one listed", true, display, kBarOnLeftDisplay,
         {kOwnWindowsLeftDisplay, kOwnWindowsRightDisplay}, true, true, true},
        {"a display, the main window not on the screen", true, display, kBarOnLeftDisplay, {kOwnWindowsLeftDisplay},
         false, false, true},
        {"a window", true, RecordingMode::window, kBarOnLeftDisplay, {}, true, false, false},
        {"a display, our windows kept out of the frames", false, display, kBarOnLeftDisplay, {}, true, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderHarness h;
        setUpOwnWindowsDesk(h, c.showsOurWindows, c.barWhere);
        h.screen->sharedPlaces = c.sharedDisplays;
        h.notices->mainOnScreen = c.mainOnScreen;
        h.controller().setCountdownOn(false);
        chooseOwnWindowsRecording(h, c.mode);
        h.controller().start();
        ASSERT_TRUE(test::waitUntil([&] { return h.controller().phase() == RecordingPhase::recording(); }));

        EXPECT_EQ(h.controller().isMainAway(), c.mainAway);
        EXPECT_EQ(h.notices->mainOnScreen, c.mainOnScreen && !c.mainAway);
        EXPECT_EQ(h.controller().isBarAway(), c.barAway);
        EXPECT_EQ(h.bar->visible, !c.barAway);
        h.frames(0.5);

        // Stopped: nothing more is recorded, and both are back, the bar saving.
        std::optional<QString> handed;
        QObject::connect(&h.controller(), &RecordingController::handedOver,
                         [&handed](const QString& folder) { handed = folder; });
        h.controller().stop();
        EXPECT_EQ(h.controller().phase(), RecordingPhase::finishing());
        EXPECT_TRUE(h.bar->visible);
        EXPECT_EQ(h.notices->mainOnScreen, c.mainOnScreen);
        EXPECT_EQ(h.notices->mainBroughtBack, c.mainAway ? 1 : 0);
        EXPECT_FALSE(h.controller().isMainAway());
        EXPECT_FALSE(h.controller().isBarAway());

        // Handed over: the reel opens on the main window, and the bar goes as always.
        ASSERT_TRUE(test::waitUntil([&] { return handed.has_value(); }));
        EXPECT_FALSE(handed->isEmpty()) << "the recording kept no frame";
        EXPECT_FALSE(h.bar->visible);
        EXPECT_TRUE(h.notices->mainOnScreen);
    }
}

// Everything put away comes back when the recording never begins, and nothing during a quit.
TEST(OwnWindowsRecording, ComeBackWhenTheStartIsGivenUp) {
    enum class GivenUp { countdownCancelled, closedWhileStarting, captureFailed, quit };
    struct Case {
        const char* what;
        GivenUp how;
        bool mainBack;
    };
    const Case cases[] = {
        {"the countdown cancelled", GivenUp::countdownCancelled, true},
        {"the bar closed while the devices open", GivenUp::closedWhileStarting, true},
        {"the screen failed before the recording began", GivenUp::captureFailed, true},
        {"the application quitting", GivenUp::quit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderHarness h;
        setUpOwnWindowsDesk(h, true, kBarOnLeftDisplay);
        // A start held on the worker, as a desktop's dialog holds it.
        test::SlowScreenStart slow(*h.screen);
        // With a countdown the devices are open and waiting when the screen fails.
        h.controller().setCountdownOn(c.how == GivenUp::countdownCancelled || c.how == GivenUp::captureFailed);
        chooseOwnWindowsRecording(h, RecordingMode::display);
        h.pressRecord();
        EXPECT_FALSE(h.notices->mainOnScreen);
        switch (c.how) {
            case GivenUp::countdownCancelled: h.controller().cancelCountdown(); break;
            case GivenUp::closedWhileStarting: h.controller().toggle(); break;
            case GivenUp::captureFailed:
                slow.open();
                h.settlePreparation();
                h.screen->fail(Error{ErrorDomain::platform, "The desktop stopped sharing the screen."});
                ASSERT_TRUE(test::waitUntil([&] { return !h.notices->alerts.empty(); }));
                break;
            case GivenUp::quit: h.controller().finishBeforeQuit([] {}); break;
        }
        slow.open();
        h.settlePreparation();
        EXPECT_EQ(h.notices->mainOnScreen, c.mainBack);
        EXPECT_EQ(h.notices->mainBroughtBack, c.mainBack ? 1 : 0);
        EXPECT_FALSE(h.controller().isMainAway());
    }
}

TEST(OwnWindowsRecording, HowToStopWithoutTheBarIsSaidOnceBeforeTheFirstRecordingItStepsAsideFor) {
    struct Case {
        const char* what;
        bool showsOurWindows;
        RecordingMode mode;
        QRect barWhere;
        QString stopKey;
        std::vector<QString> said;  // empty: no note at all
        bool tray = true;
        const char* desktop = "GNOME";  // XDG_CURRENT_DESKTOP
        std::vector<QString> unsaid = {};
    };
    const QString tray = QStringLiteral("Stop Recording in Lumivid’s tray menu");
    const QString indicator = QStringLiteral("your desktop’s screen-sharing indicator");
    const Case cases[] = {
        {"a display, a key bound", true, RecordingMode::display, kBarOnLeftDisplay, QStringLiteral("Ctrl+Alt+R"),
         {QStringLiteral("Stop with Ctrl+Alt+R,"), tray, indicator, QStringLiteral("Pause")}},
        {"an area, no key bound", true, RecordingMode::area, kBarOnLeftDisplay, QString(),
         {QStringLiteral("Stop with the command lumivid --toggle-recording,"), tray, indicator}},
        // The desktop's dialog may pick the bar's display, whichever is listed.
        {"a display, the bar on another display", true, RecordingMode::display, kBarOnRightDisplay,
         QStringLiteral("Ctrl+Alt+R"), {QStringLiteral("Stop with Ctrl+Alt+R,"), tray, indicator}},
        {"a window", true, RecordingMode::window, kBarOnLeftDisplay, QStringLiteral("Ctrl+Alt+R"), {}},
        {"our windows kept out of the frames", false, RecordingMode::display, kBarOnLeftDisplay,
         QStringLiteral("Ctrl+Alt+R"), {}},
        // Only the ways the session has: sway may have a tray, and says nothing of an indicator.
        {"sway without a tray", true, RecordingMode::display, kBarOnLeftDisplay, QStringLiteral("Ctrl+Alt+R"),
         {QStringLiteral("Stop with Ctrl+Alt+R.")}, false, "sway", {tray, indicator}},
        {"sway without a tray or a key", true, RecordingMode::display, kBarOnLeftDisplay, QString(),
         {QStringLiteral("Stop with the command lumivid --toggle-recording.")}, false, "sway", {tray, indicator}},
        {"sway with a tray", true, RecordingMode::display, kBarOnLeftDisplay, QStringLiteral("Ctrl+Alt+R"),
         {QStringLiteral("Stop with Ctrl+Alt+R or with Stop Recording in Lumivid’s tray menu")}, true, "sway",
         {indicator}},
        {"KDE without a tray", true, RecordingMode::display, kBarOnLeftDisplay, QStringLiteral("Ctrl+Alt+R"),
         {QStringLiteral("Stop with Ctrl+Alt+R or with your desktop’s screen-sharing indicator.")}, false, "KDE",
         {tray}},
    };
    const QByteArray desktopBefore = qgetenv("XDG_CURRENT_DESKTOP");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderHarness h;
        setUpOwnWindowsDesk(h, c.showsOurWindows, c.barWhere);
        h.notices->tray = c.tray;
        qputenv("XDG_CURRENT_DESKTOP", c.desktop);
        h.libraryHarness.library().recorderKey().setBinding(
            c.stopKey.isEmpty() ? HotKeyBinding{}
                                : HotKeyBinding{HotKeyBinding::State::bound, c.stopKey.toStdString(), {}});
        chooseOwnWindowsRecording(h, c.mode);
        const QString note = h.controller().stopNote();
        EXPECT_EQ(note.isEmpty(), c.said.empty()) << note.toStdString();
        for (const QString& words : c.said) EXPECT_TRUE(note.contains(words)) << note.toStdString();
        for (const QString& words : c.unsaid) EXPECT_FALSE(note.contains(words)) << note.toStdString();

        // It stays through the countdown; a countdown cancelled has not said it.
        h.pressRecord();
        EXPECT_EQ(h.controller().stopNote(), note);
        h.controller().cancelCountdown();
        h.settlePreparation();
        EXPECT_EQ(h.controller().stopNote(), note);

        h.controller().setCountdownOn(false);
        h.controller().start();
        ASSERT_TRUE(test::waitUntil([&] { return h.controller().phase() == RecordingPhase::recording(); }));
        h.frames(0.3);
        ASSERT_TRUE(h.stopAndHandOver());
        // Said: not again, also after a restart.
        chooseOwnWindowsRecording(h, c.mode);
        EXPECT_TRUE(h.controller().stopNote().isEmpty());
        h.resetController();
        chooseOwnWindowsRecording(h, c.mode);
        EXPECT_TRUE(h.controller().stopNote().isEmpty());
    }
    qputenv("XDG_CURRENT_DESKTOP", desktopBefore);
}

// The note counts as said only once it was on the screen: a bar the desktop kept out of sight
// (beneath a full-screen window) says it again before the next recording.
TEST(OwnWindowsRecording, TheStopNoteIsSaidOnlyOnceItWasOnTheScreen) {
    struct Case {
        const char* what;
        bool noteOnScreen;
        bool saidAgain;
    };
    const Case cases[] = {
        {"the bar on the screen", true, false},
        {"the bar out of sight", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderHarness h;
        setUpOwnWindowsDesk(h, true, kBarOnLeftDisplay);
        h.bar->noteOnScreen = c.noteOnScreen;
        h.controller().setCountdownOn(false);
        chooseOwnWindowsRecording(h, RecordingMode::display);
        const QString note = h.controller().stopNote();
        ASSERT_FALSE(note.isEmpty());
        h.controller().start();
        ASSERT_TRUE(test::waitUntil([&] { return h.controller().phase() == RecordingPhase::recording(); }));
        h.frames(0.3);
        ASSERT_TRUE(h.stopAndHandOver());
        h.bar->noteOnScreen = true;
        chooseOwnWindowsRecording(h, RecordingMode::display);
        EXPECT_EQ(h.controller().stopNote(), c.saidAgain ? note : QString());
    }
}

// A main window in full screen would hide the bar on a desktop that keeps other windows beneath
// it: it leaves full screen while the bar is open, and goes back once the bar has closed, however
// it closed.
TEST(OwnWindowsRecording, TheMainWindowLeavesFullScreenWhileTheBarIsOpen) {
    enum class Close { closed, recordedTheDisplay, recordedAWindow, countdownCancelled };
    struct Case {
        const char* what;
        bool fullScreen;
        bool hidesBar;
        Close how;
        bool left;
    };
    const Case cases[] = {
        {"closed again", true, true, Close::closed, true},
        {"a display recorded", true, true, Close::recordedTheDisplay, true},
        {"a window recorded", true, true, Close::recordedAWindow, true},
        {"a countdown cancelled, then closed", true, true, Close::countdownCancelled, true},
        {"not in full screen", false, true, Close::recordedTheDisplay, false},
        {"a desktop that shows the bar over it", true, false, Close::recordedTheDisplay, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderHarness h;
        setUpOwnWindowsDesk(h, true, kBarOnLeftDisplay);
        h.notices->mainFullScreen = c.fullScreen;
        h.notices->fullScreenHidesBar = c.hidesBar;
        h.controller().setCountdownOn(c.how == Close::countdownCancelled);
        chooseOwnWindowsRecording(h, c.how == Close::recordedAWindow ? RecordingMode::window : RecordingMode::display);
        EXPECT_TRUE(h.bar->visible);
        EXPECT_EQ(h.notices->fullScreenLeft, c.left ? 1 : 0);
        EXPECT_EQ(h.notices->mainFullScreen, c.fullScreen && !c.left) << "the bar opened beneath the main window";
        // Opened again while open: nothing more changes.
        h.controller().openBar();
        EXPECT_EQ(h.notices->fullScreenLeft, c.left ? 1 : 0);
        switch (c.how) {
            case Close::closed: h.controller().toggle(); break;
            case Close::countdownCancelled:
                h.pressRecord();
                h.controller().cancelCountdown();
                h.settlePreparation();
                // Still choosing: the bar is open, the window stays out of full screen.
                EXPECT_EQ(h.notices->fullScreenReturned, 0);
                h.controller().toggle();
                break;
            case Close::recordedTheDisplay:
            case Close::recordedAWindow:
                h.controller().start();
                ASSERT_TRUE(test::waitUntil([&] { return h.controller().phase() == RecordingPhase::recording(); }));
                EXPECT_EQ(h.notices->fullScreenReturned, 0) << "back in full screen while recording";
                h.frames(0.3);
                ASSERT_TRUE(h.stopAndHandOver());
                break;
        }
        EXPECT_EQ(h.controller().phase(), RecordingPhase::idle());
        EXPECT_EQ(h.notices->fullScreenReturned, c.left ? 1 : 0);
        EXPECT_EQ(h.notices->mainFullScreen, c.fullScreen);
    }
}

// The colour the movie's first frame shows, and whether any of its frames shows `colour`.
struct OwnWindowsMovieLook {
    std::optional<QRgb> first;
    bool anyRed = false;
};

bool ownWindowsRedAt(const QImage& image) {
    const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
    return qRed(pixel) > 160 && qGreen(pixel) < 90;
}

OwnWindowsMovieLook lookAtOwnWindowsMovie(const std::filesystem::path& movie) {
    OwnWindowsMovieLook look;
    auto reader = MovieReader::open(movie);
    if (!reader) {
        ADD_FAILURE() << reader.error().describe();
        return look;
    }
    for (;;) {
        auto next = reader->nextFrame();
        if (!next || !*next) break;
        const QImage& image = (*next)->image;
        if (!look.first) look.first = image.pixel(image.width() / 2, image.height() / 2);
        look.anyRed = look.anyRed || ownWindowsRedAt(image);
    }
    return look;
}

// The countdown ends at t and the recording begins; the screen's frames hold our windows until
// the compositor has taken them off. Red frames are those that might still show them, green ones
// those that come after.
TEST(OwnWindowsRecording, FramesFromBeforeOurWindowsLeftTheScreenAreDropped) {
    constexpr std::uint32_t kRed = 0xFFFF0000u;
    constexpr std::uint32_t kGreen = 0xFF00FF00u;
    constexpr double gone = RecordingController::kOwnWindowsGoneSeconds;
    constexpr double shown = RecordingController::kOwnWindowsShownSeconds;
    struct Frame {
        double at;    // its slot, after t
        double made;  // when its picture was made, after t
        std::uint32_t colour;
    };
    struct Case {
        const char* what;
        bool showsOurWindows;
        std::vector<Frame> frames;
        bool firstRed;
    };
    const Case cases[] = {
        {"pictures made before the compositor surely took them off",
         true,
         {{0.0, 0.0, kRed}, {0.04, 0.04, kRed}, {gone - 0.01, gone - 0.01, kRed}, {gone, gone, kGreen}},
         false},
        {"a picture made before, handed on in a later slot",
         true,
         {{0.02, 0.02, kRed}, {gone + 0.05, gone - 0.02, kRed}, {gone + 0.08, gone + 0.06, kGreen}},
         false},
        {"a still screen repeating the picture it had",
         true,
         {{0.05, -0.5, kRed}, {0.2, -0.5, kRed}, {shown - 0.01, -0.5, kRed}, {shown, -0.5, kGreen}},
         false},
        {"a desktop that keeps our windows out of its frames", false, {{0.0, 0.0, kRed}, {0.04, 0.04, kGreen}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecorderHarness h;
        setUpOwnWindowsDesk(h, c.showsOurWindows, kBarOnLeftDisplay);
        h.controller().openBar();
        h.controller().start();
        h.settlePreparation();
        // Our windows were on the screen during the countdown.
        while (h.controller().phase().is(RecordingPhase::Kind::countdown)) {
            h.screen->deliver(h.hostNow(), kRed);
            h.clock.advance(33);
        }
        ASSERT_EQ(h.controller().phase(), RecordingPhase::recording());
        EXPECT_FALSE(h.countdown->visible);
        EXPECT_EQ(h.countdown->waits, c.showsOurWindows ? 1 : 0) << "the countdown's end not waited for";
        // When the countdown's last step ended, on the host clock: the recording began there.
        const double t =
            static_cast<double>(RecorderHarness::kStartMs + 3 * RecordingController::kCountdownStepMs) / 1000.0;
        for (const Frame& frame : c.frames) h.screen->deliver(t + frame.at, frame.colour, t + frame.made);
        h.clock.advance(static_cast<std::int64_t>((c.frames.back().at + 0.05) * 1000));
        for (int i = 0; i < 15; ++i) {
            h.screen->deliver(h.hostNow(), kGreen);
            h.clock.advance(33);
        }
        const std::filesystem::path folder = h.controller().folder();
        const auto handed = h.stopAndHandOver();
        ASSERT_TRUE(handed && !handed->isEmpty());
        const OwnWindowsMovieLook look = lookAtOwnWindowsMovie(folder / "raw.mov");
        ASSERT_TRUE(look.first);
        EXPECT_EQ(qRed(*look.first) > 160, c.firstRed) << std::hex << *look.first;
        if (!c.firstRed) {
            EXPECT_FALSE(look.anyRed) << "a frame from before our windows left is in the movie";
        }
    }
}

}  // namespace
}  // namespace lumivid
