/*
 * Tests the one-line summaries that the side panel's section headers show. The free functions
 * lookSummary, pointerSummary, cameraSummary and speedSummary are checked through case tables
 * built from settings, recording events and a project in a temporary directory. A last test builds
 * a SidePanel on a harness reel and checks that its headers change as new settings are written.
 */
#include <QFile>

#include <filesystem>
#include <optional>

#include "app/editor_window/panel_group.h"
#include "app/editor_window/panel_summaries.h"
#include "app/editor_window/side_panel.h"
#include "core/looks/look.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"
#include "panel_fixture.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

using test::settingsWith;
using test::TempDir;

// Each case applies a named Look to default settings. Left as it is, the result is named after
// that Look. A single changed value, such as corner radius 3.5 or padding 0.0123, matches no Look
// and reads "Custom".
TEST(PanelSummaries, LookNamesTheBuiltInLookTheSettingsShowElseCustom) {
    const struct {
        const char* look;
        std::function<void(ProjectSettings&)> tweak;
        const char* expected;
    } cases[] = {
        {"Aurora", {}, "Aurora"},
        {"Paper", {}, "Paper"},
        {"Bare", {}, "Bare"},
        // A fine-tune that leaves every Look behind.
        {"Studio", [](ProjectSettings& s) { s.cornerRadius = 3.5; }, "Custom"},
        {"Dusk", [](ProjectSettings& s) { s.padding = 0.0123; }, "Custom"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        ProjectSettings settings = Look::named(c.look)->applied(ProjectSettings{});
        if (c.tweak) c.tweak(settings);
        EXPECT_EQ(lookSummary(settings), QString::fromUtf8(c.expected));
    }
}

TEST(PanelSummaries, PointerSaysNoDataWithoutSamplesWhateverTheSwitch) {
    // withSamples has rows only in its second argument and withoutSamples only in its third. The
    // cases show that only the second counts as pointer samples.
    const RecordingEvents withSamples(10, {{0.5, 0.2, 0.3}, {1.0, 0.4, 0.5}}, {});
    const RecordingEvents withoutSamples(10, {}, {{1.0, 0.4, 0.5}});
    const struct {
        const RecordingEvents* events;
        bool show;
        double size;
        const char* expected;
    } cases[] = {
        {&withoutSamples, true, 1.4, "No data"},          {&withoutSamples, false, 1.4, "No data"},
        {&withSamples, true, 1.4, "On \u00B7 1.4\u00D7"}, {&withSamples, true, 2.26, "On \u00B7 2.3\u00D7"},
        {&withSamples, true, 0.8, "On \u00B7 0.8\u00D7"}, {&withSamples, false, 2.0, "Hidden"},
    };
    // "No data" comes first whatever showCursor says. Otherwise the size is rounded to one
    // decimal, so 2.26 shows as "2.3×", and a switched-off pointer reads "Hidden".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const ProjectSettings settings = settingsWith([&](ProjectSettings& s) {
            s.showCursor = c.show;
            s.cursorSize = c.size;
        });
        EXPECT_EQ(pointerSummary(*c.events, settings), QString::fromUtf8(c.expected));
    }
}

// Checks follow a fixed order. Not recorded gives "None", even with a stray file. Recorded but
// without its file gives "Missing", even when hidden. Only then do hidden and the shape count.
TEST(PanelSummaries, CameraTellsAMissingOrAbsentCameraBeforeItsShape) {
    const struct {
        const char* name;
        bool recorded;
        bool fileThere;
        bool show;
        CamShape shape;
        const char* expected;
    } cases[] = {
        {"not recorded, shown", false, false, true, CamShape::circle, "None"},
        {"not recorded, a stray file", false, true, true, CamShape::circle, "None"},
        {"file deleted, shown", true, false, true, CamShape::rounded, "Missing"},
        {"file deleted, hidden", true, false, false, CamShape::circle, "Missing"},
        {"circle", true, true, true, CamShape::circle, "Circle"},
        {"rounded", true, true, true, CamShape::rounded, "Rounded"},
        {"hidden", true, true, false, CamShape::rounded, "Hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::filesystem::create_directories(dir.path());
        if (c.fileThere) {
            // A file named camera.mov in the project directory is what makes cameraAvailable true
            // in these cases.
            QFile file(QString::fromStdString((dir.path() / "camera.mov").string()));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not really a movie");
        }
        ProjectInfo info;
        info.hasCamera = c.recorded;
        const Project project(dir.path(), info);
        const ProjectSettings settings = settingsWith([&](ProjectSettings& s) {
            s.showCamera = c.show;
            s.camShape = c.shape;
        });
        // The editor asks the reel's own check once, as the reel opens.
        EXPECT_EQ(cameraSummary(c.recorded, project.cameraAvailable(), settings), QString::fromUtf8(c.expected));
    }
}

// A finished video that is longer, or only 0.04 s shorter, reads "As recorded". 30 to 26.6 shows
// "−3.4s" and 60 to 48 shows "−12s". 100 to 35 is 65 s shorter and shows as "−1:05".
TEST(PanelSummaries, SpeedTellsHowMuchShorterTheVideoIs) {
    const struct {
        double recorded;
        double finished;
        const char* expected;
    } cases[] = {
        {30, 30, "As recorded"},  {30, 29.96, "As recorded"}, {30, 40, "As recorded"},
        {30, 26.6, "\u22123.4s"}, {60, 48, "\u221212s"},      {100, 35, "\u22121:05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(speedSummary(c.recorded, c.finished), QString::fromUtf8(c.expected));
    }
}

class SidePanelSummaries : public test::PanelFixture {};

TEST_F(SidePanelSummaries, HeadersFollowTheReelAsItIsEdited) {
    // The reel is 30 s long, which the speed cases below depend on.
    EditorModel& reel = openReel(ProjectSettings{}, 30);
    SidePanel panel(reel, *store, stage_.window());
    const auto header = [&](PanelSection section) { return panel.group(section)->summary(); };
    // A harness reel has no pointer samples and no camera.
    EXPECT_EQ(header(PanelSection::pointer), QStringLiteral("No data"));
    EXPECT_EQ(header(PanelSection::camera), QStringLiteral("None"));
    EXPECT_EQ(header(PanelSection::look), lookSummary(reel.settings()));
    EXPECT_EQ(header(PanelSection::speed), QStringLiteral("As recorded"));

    const struct {
        double trimStart;
        const char* expected;
    } trims[] = {{0.04, "As recorded"}, {3.4, "\u22123.4s"}, {0, "As recorded"}};
    // Trimming 0.04 s from the start still reads "As recorded", 3.4 s shows "−3.4s", and going
    // back to 0 restores "As recorded".
    for (const auto& t : trims) {
        SCOPED_TRACE(t.expected);
        ProjectSettings settings = reel.settings();
        settings.trimStart = t.trimStart;
        test::writeSettings(reel, settings);
        // Lets the panel take in the written settings before its header is read.
        settle();
        EXPECT_EQ(header(PanelSection::speed), QString::fromUtf8(t.expected));
    }

    ProjectSettings tuned = reel.settings();
    tuned.cornerRadius = 3.5;
    test::writeSettings(reel, tuned);
    EXPECT_EQ(header(PanelSection::look), QStringLiteral("Custom"));
}

}  // namespace
}  // namespace lumivid
