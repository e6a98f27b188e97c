// A recording of a real X server (Xvfb, started by the test's command) through the desktop's
// own sources: the screen, the pointer and its presses made with xdotool. Only the panels and
// the library's desktop services are fakes.

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>

#include "app/polish/clock.h"
#include "core/media/movie_probe.h"
#include "core/model/auto_zoom.h"
#include "core/model/project.h"
#include "platform/host_clock.h"
#include "platform/linux_platform.h"
#include "recorder_harness.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// Lets the application run (the pointer's timer, the tick, the screen) until the host clock
// reaches `deadline`: steps keep to their moments however long starting xdotool took.
void runUntil(double deadline) {
    test::waitUntil([&] { return hostTimeNow() >= deadline; }, 10000);
}

// Moves the pointer and clicks; the application runs on meanwhile, so its pointer source sees
// the press before the next step.
void clickAt(int x, int y) {
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(x), QString::number(y),
                                              QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(test::waitUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
    ASSERT_EQ(xdotool.exitCode(), 0);
    // The press travels through the server to the pointer source on this thread.
    const double seen = hostTimeNow() + 0.1;
    test::waitUntil([&] { return hostTimeNow() >= seen; });
}

class RecordingOnX11 : public ::testing::Test, public test::RecorderHarness {
protected:
    std::shared_ptr<ScreenSource> screenSource = LinuxPlatform::makeScreenSource();

    RecorderServices desktop() {
        RecorderServices s = services();
        s.sources = LinuxPlatform::makeSourceProvider();
        s.screen = screenSource;
        s.pointer = LinuxPlatform::makePointerSource();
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

    // Start, 2 s, pause 1 s, resume, 1 s, stop, each step at its moment on the host clock,
    // counted from the first frame, where the movie begins (on a busy machine the capture
    // thread may take a while to deliver it).
    controller.start();
    ASSERT_EQ(controller.phase(), RecordingPhase::recording());
    ASSERT_TRUE(test::waitUntil([&] { return screenSource->stats().delivered > 0; }));
    const double started = hostTimeNow();
    // Clicks come early in their steps: xdotool may take a while on a busy machine.
    runUntil(started + 0.6);
    clickAt(screen.width() * 3 / 8, screen.height() * 3 / 8);
    runUntil(started + 2.0);
    const double paused = hostTimeNow();
    controller.togglePause();
    clickAt(10, 10);  // while paused: not in the log
    runUntil(started + 3.0);
    const double resumed = hostTimeNow();
    controller.togglePause();
    runUntil(started + 3.2);
    clickAt(screen.width() * 3 / 4, screen.height() * 3 / 4);
    runUntil(started + 4.0);
    const double stopped = hostTimeNow();
    const double recorded = (paused - started) + (stopped - resumed);

    std::optional<QString> handed;
    QObject::connect(&controller, &RecordingController::handedOver, &controller,
                     [&handed](const QString& folder) { handed = folder; });
    controller.stop();
    ASSERT_TRUE(test::waitUntil([&] { return handed.has_value(); }, 60000));
    ASSERT_FALSE(handed->isEmpty());
    EXPECT_EQ(reelFolders().size(), 1u);
    const fs::path folder = handed->toStdString();

    const auto movie = probeMovie(folder / "raw.mov");
    ASSERT_TRUE(movie);
    // The movie runs from the first frame to the stop, less the pause.
    EXPECT_NEAR(movie->durationSeconds, 3.0, 0.3);
    EXPECT_NEAR(movie->durationSeconds, recorded, 0.3);
    EXPECT_EQ(movie->width, screen.width() & ~1);

    const auto events = RecordingEvents::decodeFile(test::readFile(folder / "events.json"));
    ASSERT_TRUE(events);
    EXPECT_DOUBLE_EQ(events->duration, movie->durationSeconds);
    ASSERT_EQ(events->clicks.size(), 2u);
    // Each click lies between the moment it was asked for and the next step.
    EXPECT_GE(events->clicks[0][0], 0.5);
    EXPECT_LT(events->clicks[0][0], paused - started);
    EXPECT_NEAR(events->clicks[0][1], 0.375, 0.01);
    EXPECT_NEAR(events->clicks[0][2], 0.375, 0.01);
    EXPECT_GE(events->clicks[1][0], paused - started + 0.1);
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

}  // namespace
}  // namespace lumivid
