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

// 6x⁵ − 15x⁴ + 10x³ of x clamped to 0..1: the ease of a zoom shot's way in and out.
double smootherstep(double x) {
    x = std::clamp(x, 0.0, 1.0);
    return x * x * x * (x * (6 * x - 15) + 10);
}

// The camera's scale at source time t for zoom shots that do not touch one another: each eases
// in over min(half its length, 0.7 s) from its start, holds its scale, and eases out as long
// before its end; it takes part from 0.01 s before its start to 0.01 s after its end.
double documentedScale(const std::vector<ZoomSegment>& zooms, double t) {
    double best = 1;
    for (const ZoomSegment& z : zooms) {
        if (!(z.start - 0.01 < t && t < z.end + 0.01)) continue;
        const double ramp = std::min((z.end - z.start) / 2, 0.7);
        double envelope = 1;
        if (t < z.start + ramp) {
            envelope = smootherstep((t - z.start) / ramp);
        } else if (t > z.end - ramp) {
            envelope = smootherstep((z.end - t) / ramp);
        }
        best = std::max(best, 1 + envelope * (z.scale - 1));
    }
    return best;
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

    EXPECT_TRUE(
        hasNumberBetween(lines_[0], "synthetic project in ", -1, "s; zooms: [\"1.0–7.1 @2.0x\", \"7.4–12.7 @2.0x\"]"))
        << lines_[0];
    EXPECT_EQ(lines_[1], "composition duration 12.33s (source 14.00s)");
    const char* exports[] = {"demo-1080p60.mp4", "demo-720p30.mp4", "demo.gif"};
    for (int i = 0; i < 3; ++i) {
        const std::string& line = lines_[static_cast<std::size_t>(2 + i)];
        const auto kilobytes = fs::file_size(selfTestFolder() / exports[i]) / 1024;
        const std::string size = "s, " + std::to_string(kilobytes) + " KB";
        EXPECT_TRUE(hasNumberBetween(line, std::string(exports[i]) + ": ", 1, size)) << line;
    }
    EXPECT_EQ(lines_[5], "mp4: 1920x1080 @ 60.0 fps, 12.33s");

    // The zoom at each probe, worked out on its own from the zoom shots the run stored and the
    // documented envelope, not by the renderer.
    const auto reel = Project::load(selfTestFolder() / "project");
    ASSERT_TRUE(reel.ok());
    const std::vector<ZoomSegment>& zooms = reel->info().settings.zooms;
    for (std::size_t i = 0; i + 1 < zooms.size(); ++i) {
        ASSERT_GT(zooms[i + 1].start - zooms[i].end, 0.05) << "the shots must not touch for the plain envelope";
    }
    for (std::size_t i = 0; i < kProbes.size(); ++i) {
        const auto& probe = kProbes[i];
        const std::string& line = lines_[6 + i];
        const double scale = documentedScale(zooms, probe.source);
        const std::string head = "frame src " + fixed(probe.source, 1) + "s → comp " + probe.composition + "s: zoom " +
                                 fixed(scale, 2) + "x at (";
        ASSERT_TRUE(line.starts_with(head)) << line << "\nexpected to start with " << head;
        double x = 0;
        double y = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + head.size(), "%lf, %lf)", &x, &y), 2) << line;
        // The window of 1/scale of the frame around the centre lies inside the frame (to the
        // report's two decimals); without a zoom the camera looks at the middle.
        const double half = 0.5 / scale;
        EXPECT_GE(x, half - 0.005) << line;
        EXPECT_LE(x, 1 - half + 0.005) << line;
        EXPECT_GE(y, half - 0.005) << line;
        EXPECT_LE(y, 1 - half + 0.005) << line;
        if (scale == 1.0) {
            EXPECT_TRUE(line.ends_with("at (0.50, 0.50)")) << line;
        }
    }
    // Before the first zoom shot the camera shows the whole recording; inside one it is zoomed.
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
