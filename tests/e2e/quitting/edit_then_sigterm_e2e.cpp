// The real application ended by SIGTERM right after an edit, with a reel whose project file is
// large (tens of thousands of zooms) open in its editor: the edit is in project.json when the
// process has ended, and it ended cleanly. Once with the edit still waiting for its autosave, once
// with a second edit made while the autosave of the first is being written, which the last save
// must not lose behind the write under way.

#include <gtest/gtest.h>

#include <QImage>

#include <chrono>
#include <cmath>
#include <csignal>
#include <regex>
#include <thread>

#include "core/common/atomic_file.h"
#include "core/model/project.h"
#include "desk.h"
#include "e2e/common/on_screen.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"
#include "x11/x11_test_support.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// Large enough that encoding, checking and writing the file take a while, small enough that the
// sanitizer build opens the reel in a few seconds.
constexpr std::uintmax_t kEditQuitProjectBytes = 1024 * 1024;
// A zoom takes about 150 bytes of the file.
constexpr int kEditQuitZooms = static_cast<int>(kEditQuitProjectBytes / 140);
constexpr double kEditQuitZoomSeconds = 0.06;
constexpr double kEditQuitPieceSeconds = 10;
// The editor's quiet time before an autosave, and a little more: the save is under way.
constexpr auto kEditQuitIntoAutosave = std::chrono::milliseconds(700);
constexpr int kEditQuitLargestCardWidth = 500;
constexpr auto kEditQuitPressAgain = std::chrono::seconds(10);

// The editor's log line for each command it carried out; the rate a speed change gave.
std::vector<double> commandRates(const std::string& log) {
    static const std::regex line("command: speed cycled, shot [0-9]+, rate ([0-9.]+)");
    std::vector<double> rates;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        rates.push_back(std::stod((*it)[1].str()));
    return rates;
}

std::optional<ProjectInfo> projectIn(const fs::path& reel) {
    const auto bytes = readWholeFile(reel / "project.json");
    if (!bytes) return std::nullopt;
    auto info = ProjectInfo::decodeFile(*bytes);
    if (!info) return std::nullopt;
    return std::move(*info);
}

QRect waitForReelGreen(const std::function<bool(const QRect&)>& enough) {
    QRect found;
    waitUntil([&] {
        found = greenArea(test::grabScreen());
        return enough(found);
    });
    return found;
}

struct EditQuitCase {
    const char* name;
    // S presses, each waited for in the log; between two, the autosave of the first begins.
    int edits;
};

void PrintTo(const EditQuitCase& c, std::ostream* out) { *out << c.name; }

class SigtermAfterAnEdit : public ::testing::TestWithParam<EditQuitCase> {
protected:
    static void SetUpTestSuite() {
        made_ = std::make_unique<test::TempDir>();
        const fs::path piece = *made_ / "piece.mov";
        const fs::path reel = *made_ / "Large";
        fs::create_directories(reel);
        // Long enough for the zooms below: a short green piece copied end to end, which is quick
        // to write.
        const std::string source = std::string("color=c=") + kReelGreen + ":s=1280x800:r=30:d=" +
                                   std::to_string(kEditQuitPieceSeconds);
        ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", source, "-c:v", "libx264", "-preset", "veryfast", "-g",
                                     "30", "-bf", "0", "-pix_fmt", "yuv420p", piece.string()}));
        const int copies = static_cast<int>(std::ceil(kEditQuitZooms * kEditQuitZoomSeconds / kEditQuitPieceSeconds));
        ASSERT_TRUE(test::runFfmpeg({"-stream_loop", std::to_string(copies - 1), "-i", piece.string(), "-c", "copy",
                                     (reel / "raw.mov").string()}));
        Project::Registration registration;
        registration.name = "Large";
        auto registered = Project::registerReel(reel, registration);
        ASSERT_TRUE(registered.ok()) << registered.error().describe();
        // Zooms end to end, as a script may write them: each long enough to be a shot of its
        // own, and of another scale than the one before, so no edit joins or drops them.
        ProjectSettings& settings = registered->info().settings;
        settings.zooms.clear();
        for (int i = 0; i < kEditQuitZooms; ++i) {
            ZoomSegment zoom;
            zoom.start = i * kEditQuitZoomSeconds;
            zoom.end = (i + 1) * kEditQuitZoomSeconds;
            zoom.scale = i % 2 == 0 ? 2.0 : 3.0;
            settings.zooms.push_back(zoom);
        }
        ASSERT_LE(settings.zooms.back().end, registered->info().duration);
        ASSERT_TRUE(registered->save().ok());
        ASSERT_GT(fs::file_size(reel / "project.json"), kEditQuitProjectBytes);
    }
    static void TearDownTestSuite() { made_.reset(); }

    // The reel in `library`: its movie shared (nothing writes it), its record copied.
    static void placeReel(const fs::path& library) {
        const fs::path from = *made_ / "Large";
        const fs::path to = library / "Large";
        fs::create_directories(to);
        std::error_code linked;
        fs::create_hard_link(from / "raw.mov", to / "raw.mov", linked);
        if (linked) fs::copy_file(from / "raw.mov", to / "raw.mov");
        fs::copy_file(from / "project.json", to / "project.json");
    }

    static std::unique_ptr<test::TempDir> made_;
};

std::unique_ptr<test::TempDir> SigtermAfterAnEdit::made_;

TEST_P(SigtermAfterAnEdit, KeepsTheEditAndEndsCleanly) {
    const EditQuitCase& c = GetParam();
    Desk desk;
    ASSERT_TRUE(desk.ready()) << "Xvfb and openbox";
    placeReel(desk.library());
    const fs::path reel = desk.library() / "Large";
    const auto opened = projectIn(reel);
    ASSERT_TRUE(opened);
    ASSERT_TRUE(opened->settings.speeds.empty());

    QProcess app;
    desk.startApp(app);
    ASSERT_TRUE(waitUntil([&] { return desk.mainWindowShows(); })) << desk.lastLog();
    const QRect card = waitForReelGreen([](const QRect& green) { return green.width() > 40; });
    ASSERT_GT(card.width(), 40) << "no card with the reel's picture\n" << desk.lastLog();
    ASSERT_LT(card.width(), kEditQuitLargestCardWidth);
    const QImage screen = test::grabScreen();
    ASSERT_TRUE(desk.click(double(card.center().x()) / screen.width(), double(card.center().y()) / screen.height()));
    ASSERT_GT(waitForReelGreen([](const QRect& green) { return green.width() > kEditQuitLargestCardWidth; }).width(),
              kEditQuitLargestCardWidth)
        << "the editor's preview never showed the reel\n"
        << desk.lastLog();

    for (int edit = 1; edit <= c.edits; ++edit) {
        if (edit > 1) std::this_thread::sleep_for(kEditQuitIntoAutosave);
        pressKeys(QStringLiteral("s"));
        // Again after a long silence only: a key pressed while the window still takes the focus
        // may be lost, and four presses would bring the speed back to normal.
        auto again = std::chrono::steady_clock::now() + kEditQuitPressAgain;
        ASSERT_TRUE(waitUntil([&] {
            if (commandRates(desk.lastLog()).size() >= static_cast<std::size_t>(edit)) return true;
            if (std::chrono::steady_clock::now() > again) {
                pressKeys(QStringLiteral("s"));
                again = std::chrono::steady_clock::now() + kEditQuitPressAgain;
            }
            return false;
        })) << "the S key made no edit\n"
            << desk.lastLog();
    }
    const std::vector<double> rates = commandRates(desk.lastLog());
    ASSERT_FALSE(rates.empty());

    ::kill(static_cast<pid_t>(app.processId()), SIGTERM);
    ASSERT_TRUE(app.waitForFinished(120000)) << "still running two minutes after SIGTERM\n" << desk.lastLog();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit) << desk.lastLog();
    EXPECT_EQ(app.exitCode(), 0) << desk.lastLog();
    // The file holds the last edit, and the rest of the reel as it was.
    const auto saved = projectIn(reel);
    ASSERT_TRUE(saved) << "project.json does not read\n" << desk.lastLog();
    ASSERT_EQ(saved->settings.speeds.size(), 1u) << desk.lastLog();
    EXPECT_DOUBLE_EQ(saved->settings.speeds.front().rate, rates.back()) << desk.lastLog();
    EXPECT_EQ(saved->settings.zooms, opened->settings.zooms);
}

INSTANTIATE_TEST_SUITE_P(Edits, SigtermAfterAnEdit,
                         ::testing::Values(EditQuitCase{"waiting_for_its_autosave", 1},
                                           EditQuitCase{"while_the_autosave_writes", 2}),
                         [](const ::testing::TestParamInfo<EditQuitCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace lumivid::e2e
