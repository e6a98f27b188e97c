// A recording of a real X server (Xvfb, started by the test's command) through the desktop's
// own sources: the screen, the pointer and its presses made with xdotool. Only the panels and
// the library's desktop services are fakes.

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

#include <atomic>
#include <memory>
#include <optional>

#include "app/polish/clock.h"
#include "core/media/movie_probe.h"
#include "core/media/movie_reader.h"
#include "core/model/auto_zoom.h"
#include "core/model/project.h"
#include "core/recording/recording_journal.h"
#include "platform/common/host_clock.h"
#include "platform/common/x11_connection.h"
#include "platform/linux_platform.h"
#include "x11/counted_pointer.h"
#include "recorder_harness.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// What tells a movie's length apart from the moment its last frame was taken: that frame's own
// length, and the container's rounding. Not a time any machine takes.
constexpr double kFrameRounding = 0.1;

// Lets the application run (the pointer's timer, the tick, the screen) until the host clock
// reaches `deadline`: steps keep to their moments however long starting xdotool took.
void runUntil(double deadline) {
    test::waitUntil([&] { return hostTimeNow() >= deadline; }, std::chrono::seconds(10));
}

// Moves the pointer and clicks, and waits until the pointer source has handed the press to the
// recording (which logs it, or leaves it out while paused); the application runs on meanwhile.
void clickAt(int x, int y, const test::CountedPointer& pointer) {
    const int before = pointer.presses();
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                              QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(test::waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
    ASSERT_EQ(xdotool.exitCode(), 0);
    ASSERT_TRUE(test::waitUntil([&] { return pointer.presses() > before; })) << "the press never reached the recording";
}

// A black window of another program that turns white in the same instant as the left button
// is pressed over it: both go to the server in one batch of requests on one connection, so it
// carries them out together.
class FlashOnPress {
public:
    explicit FlashOnPress(const QRect& rect) : rect_(rect) {
        auto opened = X11Connection::open();
        if (!opened) return;
        x11_ = std::move(opened.value());
        xcb_connection_t* c = x11_->get();
        window_ = xcb_generate_id(c);
        const uint32_t values[] = {0x000000u, 1u};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x11_->root(), static_cast<int16_t>(rect.x()),
                          static_cast<int16_t>(rect.y()), static_cast<uint16_t>(rect.width()),
                          static_cast<uint16_t>(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, window_);
        XcbReply<xcb_get_input_focus_reply_t> synced(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }

    bool ready() const { return x11_ != nullptr; }
    QPoint centre() const { return rect_.center(); }

    // Moves the pointer by XTest, which also teaches the pointer source the server's clock.
    void move(int dx) {
        xcb_connection_t* c = x11_->get();
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x11_->root(),
                            static_cast<int16_t>(centre().x() + dx), static_cast<int16_t>(centre().y()), 0);
        xcb_flush(c);
    }

    void pressAndFlash() {
        xcb_connection_t* c = x11_->get();
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x11_->root(), static_cast<int16_t>(centre().x()),
                            static_cast<int16_t>(centre().y()), 0);
        const uint32_t white = 0xffffffu;
        xcb_change_window_attributes(c, window_, XCB_CW_BACK_PIXEL, &white);
        xcb_clear_area(c, 0, window_, 0, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

private:
    QRect rect_;
    std::unique_ptr<X11Connection> x11_;
    xcb_window_t window_ = 0;
};

class RecordingOnX11 : public ::testing::Test, public test::RecorderHarness {
protected:
    std::shared_ptr<ScreenSource> screenSource = LinuxPlatform::makeScreenSource();
    std::shared_ptr<test::CountedPointer> pointer = std::make_shared<test::CountedPointer>(LinuxPlatform::makePointerSource());

    RecorderServices desktop() {
        RecorderServices s = services();
        s.sources = LinuxPlatform::makeSourceProvider();
        s.screen = screenSource;
        s.pointer = pointer;
        s.clock = &Clock::system();
        s.hostClock = hostTimeNow;
        return s;
    }
};

TEST_F(RecordingOnX11, PausedRecordingBecomesAReelWithItsClicks) {
    RecordingController controller(desktop());
    controller.setCountdownOn(false);
    controller.openBar();
    ASSERT_EQ(controller.displays().size(), 1u);
    const auto content = LinuxPlatform::makeSourceProvider()->content();
    ASSERT_TRUE(content);
    const QRect screen = content->displays.front().frame;

    // Start, 2 s, pause 1 s, resume, 1 s, stop, each step counted on the host clock from the
    // moment the step before it really happened (on a busy machine the capture thread may take a
    // while to deliver the first frame, where the movie begins, and xdotool a while to click).
    controller.start();
    // The devices open on a worker thread; the recording begins when they are open.
    ASSERT_TRUE(test::waitUntil([&] { return controller.phase() == RecordingPhase::recording(); }));
    ASSERT_TRUE(test::waitUntil([&] { return screenSource->stats().delivered > 0; }));
    const double started = hostTimeNow();  // the first frame is no newer
    // The first frame's time, where the movie's clock begins, as the recording's journal has it.
    double first = 0;
    ASSERT_TRUE(test::waitUntil([&] {
        const auto journal = RecordingJournal::read(RecordingJournal::pathIn(controller.folder()));
        if (journal && journal->firstFrameHost) first = *journal->firstFrameHost;
        return first > 0;
    }));
    // Clicks come early in their steps.
    runUntil(started + 0.6);
    clickAt(screen.width() * 3 / 8, screen.height() * 3 / 8, *pointer);
    runUntil(started + 2.0);
    const double pausing = hostTimeNow();
    controller.togglePause();
    const double paused = hostTimeNow();
    clickAt(10, 10, *pointer);  // while paused: not in the log
    runUntil(paused + 1.0);
    const double resuming = hostTimeNow();
    controller.togglePause();
    runUntil(resuming + 0.2);
    clickAt(screen.width() * 3 / 4, screen.height() * 3 / 4, *pointer);
    runUntil(resuming + 1.0);

    std::optional<QString> handed;
    QObject::connect(&controller, &RecordingController::handedOver, &controller,
                     [&handed](const QString& folder) { handed = folder; });
    controller.stop();
    const double stopped = hostTimeNow();  // no frame is newer
    ASSERT_TRUE(test::waitUntil([&] { return handed.has_value(); }, std::chrono::seconds(60)));
    ASSERT_FALSE(handed->isEmpty());
    EXPECT_EQ(reelFolders().size(), 1u);
    const fs::path folder = handed->toStdString();

    const auto movie = probeMovie(folder / "raw.mov");
    ASSERT_TRUE(movie);
    // The movie plays, and the pause is cut from it: it runs no longer than from the first frame
    // to the stop less the time certainly paused (a frame's length of rounding aside). How close
    // it comes to the steps' own length is a time on a busy machine, which no test asserts.
    const double certainlyPaused = resuming - paused;
    EXPECT_GT(movie->durationSeconds, 0.0);
    EXPECT_LE(movie->durationSeconds, (stopped - first) - certainlyPaused + kFrameRounding);
    EXPECT_EQ(movie->width, screen.width() & ~1);

    const auto events = RecordingEvents::decodeFile(test::readFile(folder / "events.json"));
    ASSERT_TRUE(events);
    EXPECT_DOUBLE_EQ(events->duration, movie->reelSeconds());
    ASSERT_EQ(events->clicks.size(), 2u);
    // Each click lies between the moment it was asked for and the next step, on the movie's
    // clock: the first after the 0.6 s waited for before it, and before the pause; the second
    // after the first, within the movie (the server's clock, on which presses come, is mapped to
    // the host's within a frame's rounding).
    EXPECT_GE(events->clicks[0][0], started + 0.6 - first - kFrameRounding);
    EXPECT_LE(events->clicks[0][0], pausing - first + kFrameRounding);
    EXPECT_NEAR(events->clicks[0][1], 0.375, 0.01);
    EXPECT_NEAR(events->clicks[0][2], 0.375, 0.01);
    EXPECT_GT(events->clicks[1][0], events->clicks[0][0]);
    EXPECT_LE(events->clicks[1][0], events->duration);
    EXPECT_NEAR(events->clicks[1][1], 0.75, 0.01);
    EXPECT_NEAR(events->clicks[1][2], 0.75, 0.01);

    const auto reel = Project::load(folder);
    ASSERT_TRUE(reel);
    EXPECT_TRUE(QString::fromStdString(reel->info().name)
                    .contains(QRegularExpression(QStringLiteral("^Recording [A-Z][a-z]{2} \\d{1,2}, \\d{2}:\\d{2}$"))))
        << reel->info().name;
    const auto expected = AutoZoom::segments(events->clicks, events->duration, 2.0);
    const auto& zooms = reel->info().settings.zooms;
    ASSERT_FALSE(zooms.empty());
    ASSERT_EQ(zooms.size(), expected.size());
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        EXPECT_DOUBLE_EQ(zooms[i].start, expected[i].start);
        EXPECT_DOUBLE_EQ(zooms[i].end, expected[i].end);
    }
}

// The click's time in events.json and the frames of raw.mov are on one clock: the press lands
// within two frames of the first frame that shows what it did.
TEST_F(RecordingOnX11, AClickLinesUpWithTheFrameThatShowsIt) {
    FlashOnPress flash(QRect(200, 150, 400, 300));
    ASSERT_TRUE(flash.ready());
    RecordingController controller(desktop());
    controller.setCountdownOn(false);
    controller.openBar();
    controller.start();
    // The devices open on a worker thread; the recording begins when they are open.
    ASSERT_TRUE(test::waitUntil([&] { return controller.phase() == RecordingPhase::recording(); }));
    ASSERT_TRUE(test::waitUntil([&] { return screenSource->stats().delivered > 0; }));
    const double started = hostTimeNow();
    for (int step = 1; step <= 5; ++step) {
        runUntil(started + 0.1 * step);
        flash.move(step * 10);
    }
    runUntil(started + 0.8);
    flash.pressAndFlash();
    runUntil(started + 1.6);

    std::optional<QString> handed;
    QObject::connect(&controller, &RecordingController::handedOver, &controller,
                     [&handed](const QString& folder) { handed = folder; });
    controller.stop();
    ASSERT_TRUE(test::waitUntil([&] { return handed.has_value(); }, std::chrono::seconds(60)));
    const fs::path folder = handed->toStdString();
    const auto events = RecordingEvents::decodeFile(test::readFile(folder / "events.json"));
    ASSERT_TRUE(events);
    ASSERT_EQ(events->clicks.size(), 1u);
    const double click = events->clicks[0][0];

    // Where the change happened: after the last black frame, at or before the first white one.
    auto reader = MovieReader::open(folder / "raw.mov");
    ASSERT_TRUE(reader) << reader.error().message;
    const double frame = reader->frameDurationSeconds();
    double lastBlack = -1;
    std::optional<double> firstWhite;
    for (;;) {
        auto next = reader->nextFrame();
        ASSERT_TRUE(next) << next.error().message;
        if (!next->has_value()) break;
        const VideoFrame& picture = **next;
        const bool white = qRed(picture.image.pixel(flash.centre())) > 200;
        if (white && !firstWhite) firstWhite = picture.timeSeconds;
        if (!white && !firstWhite) lastBlack = picture.timeSeconds;
    }
    ASSERT_TRUE(firstWhite);
    ASSERT_GE(lastBlack, 0.0);
    EXPECT_GT(click, lastBlack - 2 * frame) << "black until " << lastBlack << ", white from " << *firstWhite;
    EXPECT_LE(click, *firstWhite + 2 * frame) << "black until " << lastBlack << ", white from " << *firstWhite;
}

}  // namespace
}  // namespace lumivid
