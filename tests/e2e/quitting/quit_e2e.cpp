// The real application quit with a 30-minute reel open in its editor: as soon as the editor
// shows (its storyboard's pictures and the Look previews still being made), once it has
// settled, and while the reel renders. Whatever runs, a SIGTERM ends the application cleanly, and
// a render it stopped leaves no unfinished file behind.
//
// Before the preview's decoding thread heard a stop, each of these quits waited for it to
// decode the rest of the reel: over a minute with this reel, which is made to be quick to write
// and slow to decode (ten seconds encoded once and copied end to end, 1440 × 900 at 30 fps).

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <csignal>

#include "core/common/atomic_file.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"
#include "desk.h"
#include "e2e/common/on_screen.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"
#include "x11/x11_test_support.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// A quit that never ends fails the test after this long; how long a quit takes (three seconds
// as a user waits for it, in the Release build) is a time, which bench/quit_long_reel.sh
// measures from these same runs (the quitSeconds each one records), alone on the machine.
constexpr double kQuitPatienceSeconds = 120;

constexpr double kReelSeconds = 1800;
constexpr double kPieceSeconds = 10;
// The render's file under way: the exporter writes it beside its target under this ending.
bool partialFileIn(const fs::path& folder) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (entry.path().filename().string().ends_with(".partial.mp4")) return true;
    }
    return false;
}

enum class Moment {
    editorShows,  // the editor is on screen; its pictures are being made
    settled,      // the Look previews are in
    rendering,    // a render of the reel writes its file
};

struct QuitCase {
    const char* name;
    Moment moment;
};

void PrintTo(const QuitCase& c, std::ostream* out) { *out << c.name; }

class QuitWithALongReel : public ::testing::TestWithParam<QuitCase> {
protected:
    static void SetUpTestSuite() {
        made_ = std::make_unique<test::TempDir>();
        const fs::path piece = *made_ / "piece.mov";
        const fs::path reel = *made_ / "Long";
        fs::create_directories(reel);
        // A green desktop with a box that moves: every frame differs a little, as a screen's do,
        // and the piece stays small. A key frame every second.
        const std::string source = std::string("color=c=") + kReelGreen +
                                   ":s=1440x900:r=30:d=" + std::to_string(kPieceSeconds) +
                                   ",drawbox=x='100+t*40':y=600:w=160:h=90:color=white:t=fill";
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset", "veryfast", "-crf",
                                     "30", "-g", "30", "-bf", "0", "-pix_fmt", "yuv420p", piece.string()}));
        const int copies = static_cast<int>(std::lround(kReelSeconds / kPieceSeconds));
        ASSERT_TRUE(test::runFfmpeg({"-stream_loop", std::to_string(copies - 1), "-i", piece.string(), "-c", "copy",
                                     (reel / "raw.mov").string()}));
        // A click every seven seconds, as a demo has: a zoom each, and a storyboard of hundreds
        // of shots whose thumbnails take a while.
        RecordingEvents events;
        events.duration = kReelSeconds;
        for (double t = 0; t <= kReelSeconds; t += 0.5) events.cursor.push_back({t, 0.5, 0.5});
        for (double t = 2; t < kReelSeconds - 1; t += 7) events.clicks.push_back({t, 0.5, 0.5});
        const auto bytes = events.encodeFile();
        ASSERT_TRUE(bytes.ok());
        ASSERT_TRUE(writeFileAtomically(reel / "events.json", *bytes));
        Project::Registration registration;
        registration.name = "Long";
        const auto registered = Project::registerReel(reel, registration);
        ASSERT_TRUE(registered.ok()) << registered.error().describe();
        ASSERT_NEAR(registered->info().duration, kReelSeconds, 1.0);
    }
    static void TearDownTestSuite() { made_.reset(); }

    // The reel in `library`: its movie shared (nothing writes it), its records copied.
    static void placeReel(const fs::path& library) {
        const fs::path from = *made_ / "Long";
        const fs::path to = library / "Long";
        fs::create_directories(to);
        std::error_code linked;
        fs::create_hard_link(from / "raw.mov", to / "raw.mov", linked);
        if (linked) fs::copy_file(from / "raw.mov", to / "raw.mov");
        fs::copy_file(from / "events.json", to / "events.json");
        fs::copy_file(from / "project.json", to / "project.json");
    }

    static std::unique_ptr<test::TempDir> made_;
};

std::unique_ptr<test::TempDir> QuitWithALongReel::made_;

TEST_P(QuitWithALongReel, EndsCleanly) {
    const QuitCase& c = GetParam();
    Desk desk;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox";
    placeReel(desk.library());

    QProcess app;
    desk.startApp(app);
    ASSERT_TRUE(waitUntil([&] { return desk.mainWindowShows(); })) << desk.lastLog();
    // The reel's card shows a small picture of the recording; the editor's preview a large one.
    QRect card;
    ASSERT_TRUE(waitUntil([&] {
        card = greenArea(test::grabScreen());
        return card.width() > 40;
    })) << "no card with the reel's picture\n"
        << desk.lastLog();
    ASSERT_LT(card.width(), 500);
    const QImage before = test::grabScreen();
    ASSERT_TRUE(desk.click(double(card.center().x()) / before.width(), double(card.center().y()) / before.height()));
    QRect preview;
    ASSERT_TRUE(waitUntil([&] {
        preview = greenArea(test::grabScreen());
        return preview.width() > 500;
    })) << "the editor's preview never showed the reel\n"
        << desk.lastLog();

    switch (c.moment) {
        case Moment::editorShows: break;
        case Moment::settled:
            // The Look previews, in the side panel at the window's left, show the recording too.
            // The panel is looked at where it stands, not left of the first green seen: that may
            // have taken in the Look previews already, when they came with the preview.
            ASSERT_TRUE(waitUntil([&] {
                const QImage screen = test::grabScreen();
                return !greenArea(screen, QRect(0, 0, screen.width() / 5, screen.height() * 3 / 4)).isEmpty();
            })) << "no Look previews\n"
                << desk.lastLog();
            break;
        case Moment::rendering: {
            // The Render sheet dims the window behind it, preview and all; Return starts its
            // default render, which writes beside its target at once.
            pressKeys(QStringLiteral("ctrl+e"));
            ASSERT_TRUE(waitUntil([] { return greenArea(test::grabScreen()).width() < 500; })) << "no Render sheet\n"
                                                                                        << desk.lastLog();
            int looks = 0;
            ASSERT_TRUE(waitUntil([&] {
                if (partialFileIn(desk.library() / "Exports")) return true;
                // Again now and then: a sheet still fading in may let a key pass.
                if (looks++ % 60 == 0) pressKeys(QStringLiteral("Return"));
                return false;
            })) << "no render started\n"
                << desk.lastLog();
            break;
        }
    }

    const auto signalled = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    const bool ended = app.waitForFinished(static_cast<int>(kQuitPatienceSeconds * 1000));
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    ASSERT_TRUE(ended) << "still running " << kQuitPatienceSeconds << " s after SIGTERM\n" << desk.lastLog();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << desk.lastLog();
    EXPECT_EQ(app.exitCode(), 0) << desk.lastLog();
    RecordProperty("quitSeconds", std::to_string(took));
    // A stopped render removes its unfinished file; the reel it read is whole.
    EXPECT_FALSE(partialFileIn(desk.library() / "Exports"));
    const auto reel = Project::load(desk.library() / "Long");
    ASSERT_TRUE(reel.ok()) << reel.error().describe();
    EXPECT_NEAR(reel->info().duration, kReelSeconds, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Moments, QuitWithALongReel,
                         ::testing::Values(QuitCase{"as_the_editor_shows", Moment::editorShows},
                                           QuitCase{"once_settled", Moment::settled},
                                           QuitCase{"while_rendering", Moment::rendering}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumivid::e2e
