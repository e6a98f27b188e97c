#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "app_run.h"
#include "core/model/project.h"
#include "support/temp_dir.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// Digits, a full stop and digits (exactly `decimals` of them unless it is -1).
bool isDecimal(std::string_view text, int decimals) {
    const auto point = text.find('.');
    if (point == std::string_view::npos || point == 0) return false;
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    const auto fraction = text.substr(point + 1);
    return digits(text.substr(0, point)) && digits(fraction) &&
           (decimals < 0 || fraction.size() == static_cast<std::size_t>(decimals));
}

// `line` is `prefix`, a decimal number, then `suffix`.
bool hasNumberBetween(const std::string& line, const std::string& prefix, int decimals, const std::string& suffix) {
    if (!line.starts_with(prefix) || !line.ends_with(suffix) || line.size() < prefix.size() + suffix.size()) {
        return false;
    }
    return isDecimal(std::string_view(line).substr(prefix.size(), line.size() - prefix.size() - suffix.size()),
                     decimals);
}

// How long a zoom shot takes at most to ease in (and again to ease out); in between it holds
// its scale.
constexpr double kLongestEaseSeconds = 0.7;

// The zoom shot that takes part at source time t (from 0.01 s before its start to 0.01 s after
// its end), if any.
const ZoomSegment* zoomAt(const std::vector<ZoomSegment>& zooms, double t) {
    for (const ZoomSegment& z : zooms) {
        if (z.start - 0.01 < t && t < z.end + 0.01) return &z;
    }
    return nullptr;
}

// The zoom shots as the report's first line lists them.
std::string listed(const std::vector<ZoomSegment>& zooms) {
    std::string text = "[";
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        if (i > 0) text += ", ";
        text += "\"" + fixed(zooms[i].start, 1) + "–" + fixed(zooms[i].end, 1) + " @" + fixed(zooms[i].scale, 1) + "x\"";
    }
    return text + "]";
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// The fixture run for everything below: one export self-test whose folder the report checks and
// the headless renders share. LUMIVID_RENDER is set as well and must be ignored: only the first
// hook in the order runs.
TEST(ExportSelfTestRun, EndsWithOkAndOnlyTheFirstHookRuns) {
    fs::remove_all(selfTestFolder());
    const auto run = runApp({{"LUMIVID_EXPORT_TEST", selfTestFolder().string()},
                             {"LUMIVID_RENDER", (workFolder() / "not-a-reel").string()}});
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << joined(run.lines) << run.errors;
    ASSERT_FALSE(run.lines.empty()) << run.errors;
    EXPECT_EQ(run.lines.back(), "OK");
    for (const auto& line : run.lines) EXPECT_FALSE(line.starts_with("✗")) << "the render ran: " << line;
    // Every report line was printed as it happened, and nothing else.
    EXPECT_EQ(run.lines, splitLines(test::readFile(selfTestFolder() / "report.txt")));
}

class ExportSelfTestReport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(selfTestFolder() / "report.txt")) << "the fixture run made no report";
        lines_ = splitLines(test::readFile(selfTestFolder() / "report.txt"));
    }

    std::vector<std::string> lines_;
};

struct ProbeLine {
    double source;
    const char* composition;  // where the edits put that moment in the movie
    const char* file;
};

// The edits: 6.6–7.9 s at 3x, 12.6–13.2 s cut, trimmed at 13.8 s.
constexpr std::array<ProbeLine, 7> kProbes{{
    {1.0, "1.00", "frame-src01.0.png"},
    {2.1, "2.10", "frame-src02.1.png"},
    {3.0, "3.00", "frame-src03.0.png"},
    {4.5, "4.50", "frame-src04.5.png"},
    {8.6, "7.73", "frame-src08.6.png"},
    {10.3, "9.43", "frame-src10.3.png"},
    {11.5, "10.63", "frame-src11.5.png"},
}};

TEST_F(ExportSelfTestReport, ReadsLineByLine) {
    ASSERT_EQ(lines_.size(), 14u) << joined(lines_);
    const auto reel = Project::load(selfTestFolder() / "project");
    ASSERT_TRUE(reel.ok());
    const std::vector<ZoomSegment>& zooms = reel->info().settings.zooms;
    ASSERT_EQ(zooms.size(), 2u) << "the synthetic clicks come in two bursts";

    EXPECT_TRUE(hasNumberBetween(lines_[0], "synthetic project in ", -1, "s; zooms: " + listed(zooms))) << lines_[0];
    EXPECT_EQ(lines_[1], "composition duration 12.33s (source 14.00s)");
    const char* exports[] = {"demo-1080p60.mp4", "demo-720p30.mp4", "demo.gif"};
    for (int i = 0; i < 3; ++i) {
        const std::string& line = lines_[static_cast<std::size_t>(2 + i)];
        const auto kilobytes = fs::file_size(selfTestFolder() / exports[i]) / 1024;
        const std::string size = "s, " + std::to_string(kilobytes) + " KB";
        EXPECT_TRUE(hasNumberBetween(line, std::string(exports[i]) + ": ", 1, size)) << line;
    }
    EXPECT_EQ(lines_[5], "mp4: 1920x1080 @ 60.0 fps, 12.33s");

    // The zoom at each probe stays inside what the zoom shots the run stored allow: the whole
    // recording, seen from its middle, outside every shot; inside one, between no zoom and the
    // shot's scale, and exactly its scale once the ease in is over and the ease out not begun.
    for (std::size_t i = 0; i < kProbes.size(); ++i) {
        const auto& probe = kProbes[i];
        const std::string& line = lines_[6 + i];
        SCOPED_TRACE(line);
        const std::string head =
            "frame src " + fixed(probe.source, 1) + "s → comp " + probe.composition + "s: zoom ";
        ASSERT_TRUE(line.starts_with(head)) << "expected to start with " << head;
        double scale = 0;
        double x = 0;
        double y = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + head.size(), "%lfx at (%lf, %lf)", &scale, &x, &y), 3);
        const ZoomSegment* zoom = zoomAt(zooms, probe.source);
        if (zoom == nullptr) {
            EXPECT_TRUE(line.ends_with("zoom 1.00x at (0.50, 0.50)"));
        } else {
            EXPECT_GE(scale, 1.0);
            EXPECT_LE(scale, zoom->scale + 0.005);
            if (probe.source >= zoom->start + kLongestEaseSeconds && probe.source <= zoom->end - kLongestEaseSeconds) {
                EXPECT_EQ(fixed(scale, 2), fixed(zoom->scale, 2)) << "held at the shot's scale";
            }
        }
        // The window of 1/scale of the frame around the centre lies inside the frame (to the
        // report's two decimals).
        const double half = 0.5 / scale;
        EXPECT_GE(x, half - 0.005);
        EXPECT_LE(x, 1 - half + 0.005);
        EXPECT_GE(y, half - 0.005);
        EXPECT_LE(y, 1 - half + 0.005);
    }
    // A zoom shot eases in from the whole recording at its start; inside one it is zoomed.
    EXPECT_NE(lines_[6].find("zoom 1.00x at (0.50, 0.50)"), std::string::npos) << lines_[6];
    EXPECT_EQ(lines_[8].find("zoom 1.00x"), std::string::npos) << lines_[8];
    EXPECT_EQ(lines_[13], "OK");
}

struct MovieCase {
    const char* file;
    const char* codec;
    int width;
    int height;
    const char* rate;
};

TEST_F(ExportSelfTestReport, WroteTheMoviesAndPictures) {
    const MovieCase cases[] = {
        {"demo-1080p60.mp4", "h264", 1920, 1080, "60/1"},
        {"demo-720p30.mp4", "h264", 1280, 720, "30/1"},
        {"demo.gif", "gif", 640, 360, "15/1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        auto facts = probeVideo(selfTestFolder() / c.file);
        EXPECT_EQ(facts["codec_name"], c.codec);
        EXPECT_EQ(facts["width"], std::to_string(c.width));
        EXPECT_EQ(facts["height"], std::to_string(c.height));
        EXPECT_EQ(facts["r_frame_rate"], c.rate);
        EXPECT_NEAR(std::strtod(facts["duration"].c_str(), nullptr), 12.33, 0.05);
    }

    auto still = probeVideo(selfTestFolder() / "still-9x16.png");
    EXPECT_EQ(still["codec_name"], "png");
    EXPECT_EQ(still["width"], "720");
    EXPECT_EQ(still["height"], "1280");
    for (const auto& probe : kProbes) {
        SCOPED_TRACE(probe.file);
        auto frame = probeVideo(selfTestFolder() / probe.file);
        EXPECT_EQ(frame["codec_name"], "png");
        EXPECT_EQ(frame["width"], "1920");
        EXPECT_EQ(frame["height"], "1080");
    }
}

TEST_F(ExportSelfTestReport, LeftTheEditedSyntheticReel) {
    const auto reel = Project::load(selfTestFolder() / "project");
    ASSERT_TRUE(reel.ok());
    const ProjectInfo& info = reel->info();
    EXPECT_EQ(info.name, "Synthetic demo");
    EXPECT_TRUE(reel->cameraAvailable());
    ASSERT_EQ(info.settings.speeds.size(), 1u);
    EXPECT_EQ(info.settings.speeds[0].start, 6.6);
    EXPECT_EQ(info.settings.speeds[0].end, 7.9);
    EXPECT_EQ(info.settings.speeds[0].rate, 3.0);
    ASSERT_EQ(info.settings.cuts.size(), 1u);
    EXPECT_EQ(info.settings.cuts[0].start, 12.6);
    EXPECT_EQ(info.settings.cuts[0].end, 13.2);
    EXPECT_EQ(info.settings.trimEnd, 13.8);
}

// The report's last line and the exit status agree, also when the run cannot even begin.
struct FailureCase {
    const char* name;
    std::function<fs::path(const fs::path& dir)> arrange;  // gives the LUMIVID_EXPORT_TEST folder
    bool reportWritten;
};

TEST(ExportSelfTestFailure, EndsWithFailedAndANonZeroStatus) {
    const FailureCase cases[] = {
        {"the folder is a file",
         [](const fs::path& dir) {
             test::writeFile(dir / "taken", "a file");
             return dir / "taken";
         },
         false},
        {"the reel's folder is a file",
         [](const fs::path& dir) {
             test::writeFile(dir / "project", "a file");
             return dir;
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path root = c.arrange(dir.path());
        const auto run = runApp({{"LUMIVID_EXPORT_TEST", root.string()}});
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 1) << joined(run.lines);
        ASSERT_FALSE(run.lines.empty());
        EXPECT_TRUE(run.lines.front().starts_with("FAILED: ")) << run.lines.front();
        if (c.reportWritten) {
            // The one line: the reel could not be made.
            EXPECT_EQ(splitLines(test::readFile(root / "report.txt")), std::vector<std::string>{run.lines.front()});
        } else {
            // Standard output says that the report is missing too.
            ASSERT_EQ(run.lines.size(), 2u) << joined(run.lines);
            EXPECT_TRUE(run.lines[1].starts_with("FAILED: ")) << run.lines[1];
            EXPECT_NE(run.lines[1].find("report.txt"), std::string::npos) << run.lines[1];
        }
    }
}

}  // namespace
}  // namespace lumivid::e2e
