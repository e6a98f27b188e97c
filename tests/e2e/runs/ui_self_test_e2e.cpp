#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QPainter>

#include "app_run.h"
#include "core/common/atomic_file.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"
#include "core/synthetic/synthetic.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;

// The nook reel: the synthetic task app at half size, 9 s long, with the three clicks of its
// first 6 s. They make one zoom shot (about 1 s to 7 s, the shot over 2 s) and leave a wide
// shot of nearly 2 s at the end.
constexpr double kNookSeconds = 9.0;
constexpr double kLastClickBefore = 6.0;

void makeNookReel(const fs::path& reel) {
    fs::create_directories(reel);
    const int width = Synthetic::W / 2;
    const int height = Synthetic::H / 2;
    const auto drawn = Synthetic::writeMovie(reel / "raw.mov", width, height, kNookSeconds, Synthetic::fps,
                                             [](QPainter& painter, double t) {
                                                 painter.scale(0.5, 0.5);
                                                 Synthetic::drawApp(painter, t);
                                             });
    ASSERT_TRUE(drawn.ok()) << drawn.error().message;
    const RecordingEvents script = Synthetic::events();
    std::vector<RecordingEvents::Row> cursor;
    std::vector<RecordingEvents::Row> clicks;
    for (const auto row : script.cursor) {
        if (row[0] <= kNookSeconds) cursor.emplace_back(row.begin(), row.end());
    }
    for (const auto row : script.clicks) {
        if (row[0] < kLastClickBefore) clicks.emplace_back(row.begin(), row.end());
    }
    ASSERT_FALSE(clicks.empty());
    const auto encoded = RecordingEvents(kNookSeconds, std::move(cursor), std::move(clicks)).encodeFile();
    ASSERT_TRUE(encoded.ok());
    ASSERT_TRUE(writeFileAtomically(reel / "events.json", *encoded).ok());
    Project::Registration registration;
    registration.name = "Nook 🎬 tour";
    ASSERT_TRUE(Project::registerReel(reel, registration).ok());
}

// A reel whose project.json no longer reads: a small movie, its pointer log and a file that is
// not JSON. Loading the library rebuilds it.
void makeDamagedReel(const fs::path& reel) {
    fs::create_directories(reel);
    ASSERT_TRUE(test::makeTestMovie(reel / "raw.mov", 1.0, 160, 90, 10));
    test::writeFile(reel / "events.json", R"({"version":1,"duration":1,"cursor":[[0,0.5,0.5]],"clicks":[]})");
    test::writeFile(reel / "project.json", "{\"name\": \"Half a proj");
}

// Every regular file under `folder`, as paths relative to it.
std::set<std::string> filesUnder(const fs::path& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.insert(fs::relative(entry.path(), folder).string());
    }
    return files;
}

std::string uiLinesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    return text;
}

// A home of its own for each run, so that the settings, the caches and the Trash are the
// test's, and a test that went wrong could never reach the user's own library.
class UiSelfTestHome : public ::testing::Test {
protected:
    std::map<std::string, std::string> variables(std::map<std::string, std::string> more) const {
        std::map<std::string, std::string> all{
            {"HOME", (home_ / "home").string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"XDG_CACHE_HOME", (home_ / "cache").string()},
            {"XDG_DATA_HOME", (home_ / "data").string()},
        };
        for (auto& [name, value] : more) all[name] = std::move(value);
        return all;
    }
    fs::path library() const { return home_ / "library"; }
    fs::path testFolder() const { return home_ / "ui-test"; }

    test::TempDir home_;
};

using UiSelfTestRun = UiSelfTestHome;

TEST_F(UiSelfTestRun, OnThePreparedLibraryEveryCheckPasses) {
    makeNookReel(library() / "nook");
    makeDamagedReel(library() / "damaged");
    const auto run = runApp(variables({{"LUMIVID_UI_TEST", testFolder().string()},
                                       {"LUMIVID_LIBRARY_DIR", library().string()},
                                       {"LUMIVID_UI_EXPECT", "2"}}));
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << uiLinesText(run.lines) << run.errors;

    const auto report = splitLines(test::readFile(testFolder() / "ui-report.txt"));
    ASSERT_FALSE(report.empty());
    EXPECT_EQ(report.back(), "ALL PASSED") << uiLinesText(report);
    // 28 checks and the summary; every check passed.
    EXPECT_EQ(report.size(), 29u) << uiLinesText(report);
    for (std::size_t i = 0; i + 1 < report.size(); ++i) EXPECT_TRUE(report[i].starts_with("✓ ")) << report[i];
    // Each check was printed as it came, then the ending; the summary is the report's alone.
    std::vector<std::string> printed(report.begin(), report.end() - 1);
    printed.push_back("ui test done: 0 failures");
    EXPECT_EQ(run.lines, printed) << run.errors;

    // The folder keeps the report and the first render, nothing half-made or left over.
    EXPECT_EQ(filesUnder(testFolder()), (std::set<std::string>{"renders/Nook 🎬 render.mp4", "ui-report.txt"}));
    const auto movie = probeVideo(testFolder() / "renders" / "Nook 🎬 render.mp4");
    EXPECT_EQ(movie.at("height"), "720");
    EXPECT_NEAR(std::stod(movie.at("duration")), 3.0, 0.05);
    // The nook reel kept its edits on disk.
    const auto nook = Project::load(library() / "nook");
    ASSERT_TRUE(nook.ok());
    EXPECT_FALSE(nook->info().settings.zooms.empty());
}

TEST_F(UiSelfTestRun, WithoutTheNookReelItNamesTheFailedChecksAndExitsWithOne) {
    makeDamagedReel(library() / "damaged");
    const auto run = runApp(variables({{"LUMIVID_UI_TEST", testFolder().string()},
                                       {"LUMIVID_LIBRARY_DIR", library().string()},
                                       {"LUMIVID_UI_EXPECT", "1"}}));
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 1) << uiLinesText(run.lines) << run.errors;

    const auto report = splitLines(test::readFile(testFolder() / "ui-report.txt"));
    ASSERT_GE(report.size(), 2u);
    std::vector<std::string> failed;
    std::copy_if(report.begin(), report.end(), std::back_inserter(failed),
                 [](const std::string& line) { return line.starts_with("✗ "); });
    // The search finds no nook reel, and the test ends where it would open it.
    EXPECT_EQ(failed, (std::vector<std::string>{"✗ search finds “nook”", "✗ no nook fixture"})) << uiLinesText(report);
    EXPECT_EQ(report[report.size() - 2], "✗ no nook fixture");
    EXPECT_EQ(report.back(), std::to_string(failed.size()) + " FAILED");
    ASSERT_FALSE(run.lines.empty());
    EXPECT_EQ(run.lines.back(), "ui test done: " + std::to_string(failed.size()) + " failures");
    EXPECT_EQ(filesUnder(testFolder()), std::set<std::string>{"ui-report.txt"});
    EXPECT_FALSE(fs::exists(testFolder() / "renders")) << "no render ran";
}

// What the test refuses, before it touches any reel.
struct UiTestRefusal {
    const char* name;
    // The variables of the run, from the test's library (a prepared one) and its folder.
    std::function<std::map<std::string, std::string>(const fs::path& library, const fs::path& folder)> variables;
};

class UiSelfTestRefused : public UiSelfTestHome, public ::testing::WithParamInterface<UiTestRefusal> {};

TEST_P(UiSelfTestRefused, SaysWhyAndExitsWithOneLeavingTheLibraryAlone) {
    makeDamagedReel(library() / "damaged");
    const auto before = filesUnder(library());
    const auto run = runApp(variables(GetParam().variables(library(), testFolder())));
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 1) << uiLinesText(run.lines) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << uiLinesText(run.lines);
    EXPECT_TRUE(run.lines[0].starts_with("✗ ")) << run.lines[0];
    EXPECT_FALSE(fs::exists(testFolder() / "ui-report.txt"));
    // The damaged reel is still as it was: the library was never loaded.
    EXPECT_EQ(filesUnder(library()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, UiSelfTestRefused,
    ::testing::Values(
        UiTestRefusal{"no_library_named",
                      [](const fs::path&, const fs::path& folder) {
                          return std::map<std::string, std::string>{{"LUMIVID_UI_TEST", folder.string()}};
                      }},
        UiTestRefusal{"empty_library_variable",
                      [](const fs::path&, const fs::path& folder) {
                          return std::map<std::string, std::string>{{"LUMIVID_UI_TEST", folder.string()},
                                                                    {"LUMIVID_LIBRARY_DIR", ""}};
                      }},
        UiTestRefusal{"library_missing",
                      [](const fs::path& library, const fs::path& folder) {
                          return std::map<std::string, std::string>{
                              {"LUMIVID_UI_TEST", folder.string()},
                              {"LUMIVID_LIBRARY_DIR", (library / "not there").string()}};
                      }},
        UiTestRefusal{"library_is_a_file",
                      [](const fs::path& library, const fs::path& folder) {
                          return std::map<std::string, std::string>{
                              {"LUMIVID_UI_TEST", folder.string()},
                              {"LUMIVID_LIBRARY_DIR", (library / "damaged" / "raw.mov").string()}};
                      }},
        UiTestRefusal{"empty_test_folder",
                      [](const fs::path& library, const fs::path&) {
                          return std::map<std::string, std::string>{{"LUMIVID_UI_TEST", ""},
                                                                    {"LUMIVID_LIBRARY_DIR", library.string()}};
                      }}),
    [](const ::testing::TestParamInfo<UiTestRefusal>& info) { return std::string(info.param.name); });

// Every hook's end, taken by its quickest road, ends the process cleanly, time after time: the
// quitting that follows a hook must never crash while the background work winds down.
struct HookEnd {
    const char* name;
    std::function<std::map<std::string, std::string>(const fs::path& library, const fs::path& folder)> variables;
};

class HookEnds : public UiSelfTestHome, public ::testing::WithParamInterface<HookEnd> {};

constexpr int kEndsInARow = 20;

TEST_P(HookEnds, QuitCleanlyEveryTime) {
    fs::create_directories(library());
    for (int i = 0; i < kEndsInARow; ++i) {
        const auto run = runApp(variables(GetParam().variables(library(), testFolder())));
        ASSERT_TRUE(run.finished) << "run " << i << " crashed: " << run.errors;
        ASSERT_EQ(run.exitCode, 1) << "run " << i << ": " << uiLinesText(run.lines) << run.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hooks, HookEnds,
    ::testing::Values(HookEnd{"export_self_test",
                              [](const fs::path&, const fs::path&) {
                                  return std::map<std::string, std::string>{{"LUMIVID_EXPORT_TEST", ""}};
                              }},
                      HookEnd{"ui_self_test",
                              [](const fs::path&, const fs::path& folder) {
                                  return std::map<std::string, std::string>{{"LUMIVID_UI_TEST", folder.string()}};
                              }},
                      HookEnd{"headless_render",
                              [](const fs::path& library, const fs::path&) {
                                  return std::map<std::string, std::string>{{"LUMIVID_RENDER", library.string()}};
                              }}),
    [](const ::testing::TestParamInfo<HookEnd>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lumivid::e2e
