#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>

#include <nlohmann/json.hpp>

#include "app_run.h"
#include "core/common/atomic_file.h"
#include "core/common/uuid.h"
#include "core/model/choices.h"
#include "core/model/project.h"
#include "core/model/segments.h"
#include "small_disk.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A small reel of its own: a 160x90 movie at 10 fps with one click, registered like a recording.
void makeReel(const fs::path& reel, double seconds, const std::string& name = "Bad input") {
    fs::create_directories(reel);
    ASSERT_TRUE(test::makeTestMovie(reel / "raw.mov", seconds, 160, 90, 10));
    test::writeFile(reel / "events.json", R"({"version":1,"duration":)" + std::to_string(seconds) +
                                              R"(,"cursor":[[0,0.5,0.5],[1,0.6,0.4]],"clicks":[[0.5,0.6,0.4]]})");
    Project::Registration registration;
    registration.name = name;
    ASSERT_TRUE(Project::registerReel(reel, registration).ok());
}

// Rewrites project.json's settings with `edit`, as a hand or another version might have.
void editSettings(const fs::path& reel, const std::function<void(json&)>& edit) {
    json record = json::parse(test::readFile(reel / "project.json"));
    edit(record["settings"]);
    test::writeFile(reel / "project.json", record.dump(2));
}

// The regular files of a folder and their bytes.
std::map<std::string, std::string> filesOf(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file() && !entry.is_symlink())
            files[entry.path().filename()] = test::readFile(entry.path());
    }
    return files;
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

std::set<std::string> pendingFilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& name : namesIn(folder))
        if (isPendingFileName(name)) names.insert(name);
    return names;
}

struct Scene {
    fs::path reel;
    fs::path dir;  // a scratch folder beside the reel
    std::map<std::string, std::string> variables;
    fs::path target;  // where the render would write
};

struct RefusalCase {
    const char* name;
    std::function<void(Scene&)> arrange;
    std::string line;             // the whole line, or its start when `words` is set
    const char* words = nullptr;  // a text the line must hold
};

void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.name; }

constexpr const char* kOldRender = "old render";

// Damaged reels and hostile targets: each run ends with status 1 and one line, keeps the old
// movie at the target, leaves nothing beside it, and leaves every file of the reel as it was.
class HeadlessRenderBadInput : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(HeadlessRenderBadInput, RefusesAndChangesNothing) {
    const RefusalCase& c = GetParam();
    test::TempDir root;
    Scene scene{root / "reel", root / "out", {}, root / "reel" / "rendered.mp4"};
    makeReel(scene.reel, 1.0);
    fs::create_directories(scene.dir);
    scene.variables["LUMIVID_RENDER"] = scene.reel.string();
    c.arrange(scene);
    if (scene.variables.contains("LUMIVID_RENDER_OUT")) scene.target = scene.variables["LUMIVID_RENDER_OUT"];

    std::error_code none;
    const bool oldTarget = !fs::exists(fs::symlink_status(scene.target, none)) &&
                           fs::exists(scene.target.parent_path()) && scene.target.filename().string().size() <= 255;
    if (oldTarget) test::writeFile(scene.target, kOldRender);
    const auto reelBefore = filesOf(scene.reel);
    const auto reelNames = namesIn(scene.reel);
    const auto dirNames = namesIn(scene.dir);

    const auto run = runApp(scene.variables);
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << run.errors;
    if (c.words == nullptr) {
        EXPECT_EQ(run.lines[0], c.line);
    } else {
        EXPECT_TRUE(run.lines[0].starts_with(c.line)) << run.lines[0];
        EXPECT_NE(run.lines[0].find(c.words), std::string::npos) << run.lines[0];
    }
    if (oldTarget) {
        EXPECT_EQ(test::readFile(scene.target), kOldRender);
    }
    EXPECT_EQ(filesOf(scene.reel), reelBefore);
    EXPECT_EQ(namesIn(scene.reel), reelNames);
    EXPECT_EQ(namesIn(scene.dir), dirNames);
}

const std::string kFailed = "✗ render failed: ";

INSTANTIATE_TEST_SUITE_P(
    Refusals, HeadlessRenderBadInput,
    ::testing::Values(RefusalCase{"output_is_the_recording",
                                  [](Scene& s) { s.variables["LUMIVID_RENDER_OUT"] = (s.reel / "raw.mov").string(); },
                                  kFailed, "is the reel’s own raw.mov"},
                      RefusalCase{"output_names_the_project_file_another_way",
                                  [](Scene& s) {
                                      s.variables["LUMIVID_RENDER_OUT"] =
                                          (s.dir / ".." / "reel" / "." / "project.json").string();
                                  },
                                  kFailed, "is the reel’s own project.json"},
                      RefusalCase{"output_is_a_hard_link_to_the_pointer_log",
                                  [](Scene& s) {
                                      fs::create_hard_link(s.reel / "events.json", s.dir / "movie.mp4");
                                      s.variables["LUMIVID_RENDER_OUT"] = (s.dir / "movie.mp4").string();
                                  },
                                  kFailed, "is the reel’s own events.json"},
                      RefusalCase{"recording_is_a_fifo",
                                  [](Scene& s) {
                                      fs::remove(s.reel / "raw.mov");
                                      ASSERT_EQ(::mkfifo((s.reel / "raw.mov").c_str(), 0600), 0);
                                  },
                                  kFailed, "could not be opened"},
                      RefusalCase{"recording_is_a_device",
                                  [](Scene& s) {
                                      fs::remove(s.reel / "raw.mov");
                                      fs::create_symlink("/dev/zero", s.reel / "raw.mov");
                                  },
                                  kFailed, "could not be opened"},
                      RefusalCase{"recording_wider_than_8192",
                                  [](Scene& s) {
                                      ASSERT_TRUE(test::runFfmpeg({"-y", "-f", "lavfi", "-i", "color=s=8200x16:r=10",
                                                                   "-frames:v", "1", "-c:v", "rawvideo", "-pix_fmt",
                                                                   "yuv420p", (s.reel / "raw.mov").string()}));
                                  },
                                  kFailed, "at most 8192 pixels on a side"},
                      RefusalCase{"recording_is_not_a_movie",
                                  [](Scene& s) { test::writeFile(s.reel / "raw.mov", "not a movie"); }, kFailed,
                                  "raw.mov"},
                      RefusalCase{"everything_trimmed_away",
                                  [](Scene& s) {
                                      editSettings(s.reel, [](json& settings) {
                                          settings["trimStart"] = 0.5;
                                          settings["trimEnd"] = 0.5;
                                      });
                                  },
                                  kFailed + "Nothing is left to export — the whole recording is cut or trimmed away."},
                      RefusalCase{"name_longer_than_the_file_system_allows",
                                  [](Scene& s) {
                                      s.variables["LUMIVID_RENDER_OUT"] =
                                          (s.dir / (std::string(256, 'n') + ".mp4")).string();
                                  },
                                  kFailed, "too long"},
                      RefusalCase{"empty_reel_folder", [](Scene& s) { s.variables["LUMIVID_RENDER"] = ""; },
                                  "✗ LUMIVID_RENDER is empty; set it to the folder of the reel to render."},
                      RefusalCase{"empty_output", [](Scene& s) { s.variables["LUMIVID_RENDER_OUT"] = ""; }, kFailed,
                                  "LUMIVID_RENDER_OUT is empty"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// Names the file system accepts work, up to its 255 bytes; a line feed in the name is shown
// escaped and quoted so the result stays one line.
TEST(HeadlessRenderTargets, AnyLegalNameWorksAndTheResultStaysOneLine) {
    test::TempDir root;
    makeReel(root / "reel", 1.0);
    const std::string longest = std::string(251, 'b') + ".mp4";
    const std::pair<std::string, std::string> cases[] = {
        {longest, (root / longest).string()},
        {"two\nlines.mp4", "\"" + root.path().string() + "/two\\nlines.mp4\""},
    };
    for (const auto& [name, shown] : cases) {
        SCOPED_TRACE(shown);
        const auto run =
            runApp({{"LUMIVID_RENDER", (root / "reel").string()}, {"LUMIVID_RENDER_OUT", (root / name).string()}});
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_TRUE(run.lines[0].starts_with("✓ rendered " + shown + " with ")) << run.lines[0];
        EXPECT_GT(fs::file_size(root / name), 0u);
        EXPECT_TRUE(pendingFilesIn(root.path()).empty());
    }
}

// A reel a newer version or a hand has touched: one unreadable cut among good ones, hundreds of
// speed slivers, keys this version does not know, a camera movie that is a FIFO. The render
// plays what can be read for exactly its length, never opens the camera it does not draw, and
// the reel's file keeps every key as it was, the unreadable cut and the unknown keys too (the
// render adds its movie and writes nothing else). Temporaries of killed runs in the target
// folder are cleared; a live run's and the user's own files are not.
TEST(HeadlessRenderTargets, DamagedListsDenseSpeedsAndStaleTemporaries) {
    test::TempDir root;
    const fs::path reel = root / "reel";
    makeReel(reel, 2.0);
    ASSERT_EQ(::mkfifo((reel / "camera.mov").c_str(), 0600), 0);
    json record = json::parse(test::readFile(reel / "project.json"));
    record["hasCamera"] = true;
    record["fromANewerVersion"] = {{"kept", true}};
    json& settings = record["settings"];
    settings["glow"] = 0.25;
    settings["cuts"] = json::array(
        {{{"start", 1}, {"end", 2}}, {{"id", "8B2F8D3C-3E47-4F4B-9C6B-7E1D2A3B4C5D"}, {"start", 0.2}, {"end", 0.4}}});
    settings["speeds"] = json::array();
    for (int i = 0; i < 200; ++i) {
        const double start = 0.5 + i * 0.005;
        settings["speeds"].push_back(
            {{"id", "0F2F8D3C-3E47-4F4B-9C6B-" + std::string(12 - std::to_string(i).size(), '0') + std::to_string(i)},
             {"start", start},
             {"end", start + 0.004},
             {"rate", 2}});
    }
    test::writeFile(reel / "project.json", record.dump(2));

    const fs::path out = root / "out";
    fs::create_directories(out);
    const std::string stale = ".lumivid-4194305-deadbeef.partial.mp4";  // beyond any pid Linux gives
    const std::string live = ".lumivid-" + std::to_string(::getpid()) + "-cafe0123.partial.mp4";
    const std::string users = ".lumivid-notes.txt";
    for (const auto& name : {stale, live, users}) test::writeFile(out / name, "x");

    const auto run = runApp({{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", (out / "movie.mp4").string()}});
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u);
    EXPECT_TRUE(run.lines[0].starts_with("✓ rendered ")) << run.lines[0];

    // 1.8 s kept around the cut; each 4 ms speed and each 1 ms gap between them is a sliver the
    // time map skips, so 0.5–1.499 s goes and 0.801 s plays (to the next whole frame).
    auto facts = probeVideo(out / "movie.mp4");
    EXPECT_NEAR(std::strtod(facts["duration"].c_str(), nullptr), 0.801, 0.05);
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"movie.mp4", live, users}));

    json saved = json::parse(test::readFile(reel / "project.json"));
    EXPECT_EQ(saved.at("fromANewerVersion"), record.at("fromANewerVersion"));
    EXPECT_EQ(saved.at("settings").at("glow"), 0.25);
    ASSERT_EQ(saved.at("settings").at("cuts").size(), 2u);
    EXPECT_EQ(saved.at("settings").at("cuts")[1].at("start"), 0.2);
    EXPECT_EQ(saved.at("settings").at("speeds").size(), 200u);
    ASSERT_EQ(saved.at("renderedMovies").size(), 1u);
    EXPECT_EQ(saved.at("renderedMovies")[0].at("path"), (out / "movie.mp4").string());
    saved.erase("renderedMovies");
    EXPECT_EQ(saved, record) << "nothing but the movie's entry changes";
}

// Recordings are named by the minute, so two reels often share a name and a render's default
// file. The second reel's movie goes beside the first's under the next number, each a whole
// movie; the first reel rendered again replaces its own movie, not the other's.
TEST(HeadlessRenderSameName, EachReelKeepsItsOwnMovie) {
    test::TempDir root;
    const std::string name = "Recording Dec 15, 16:42";
    const fs::path first = root / "first";
    const fs::path second = root / "second";
    makeReel(first, 1.0, name);
    makeReel(second, 1.0, name);
    const fs::path out = root / "out";
    fs::create_directories(out);
    const fs::path asked = out / (name + ".mp4");

    const auto render = [&](const fs::path& reel, const fs::path& expected) {
        SCOPED_TRACE(reel.filename().string());
        const auto run = runApp({{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", asked.string()}});
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        ASSERT_EQ(run.lines.size(), 1u) << run.errors;
        EXPECT_TRUE(run.lines[0].starts_with("✓ rendered " + expected.string() + " with ")) << run.lines[0];
    };
    const auto secondsOf = [](const fs::path& movie) {
        auto facts = probeVideo(movie);
        EXPECT_EQ(facts["codec_name"], "h264") << movie;
        return std::strtod(facts["duration"].c_str(), nullptr);
    };

    render(first, asked);
    render(second, out / (name + " 2.mp4"));
    EXPECT_EQ(namesIn(out), (std::set<std::string>{name + ".mp4", name + " 2.mp4"}));
    EXPECT_NEAR(secondsOf(asked), 1.0, 0.05);
    EXPECT_NEAR(secondsOf(out / (name + " 2.mp4")), 1.0, 0.05);
    const std::string secondMovie = test::readFile(out / (name + " 2.mp4"));

    // Shorter now, so its new movie tells itself from the old one.
    editSettings(first, [](json& settings) { settings["trimEnd"] = 0.5; });
    render(first, asked);
    EXPECT_EQ(namesIn(out), (std::set<std::string>{name + ".mp4", name + " 2.mp4"}));
    EXPECT_NEAR(secondsOf(asked), 0.5, 0.05);
    EXPECT_EQ(test::readFile(out / (name + " 2.mp4")), secondMovie);
}

// A reel's folder copied in a file manager carries the list of the movies its original rendered.
// The copy rendered under the same name goes beside the original's movie, which stays byte for
// byte, and the line names the file the copy's movie got; the original still replaces its own.
TEST(HeadlessRenderSameName, ACopiedReelGoesBesideTheOriginalsMovie) {
    test::TempDir root;
    const fs::path original = root / "A";
    const fs::path copy = root / "B";
    makeReel(original, 1.0, "Demo");
    const fs::path out = root / "Exports";
    fs::create_directories(out);
    const fs::path asked = out / "X.mp4";

    const auto render = [&](const fs::path& reel, const fs::path& expected) {
        SCOPED_TRACE(reel.filename().string());
        const auto run = runApp({{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", asked.string()}});
        ASSERT_TRUE(run.finished) << run.errors;
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        ASSERT_EQ(run.lines.size(), 1u) << run.errors;
        EXPECT_TRUE(run.lines[0].starts_with("✓ rendered " + expected.string() + " with ")) << run.lines[0];
    };

    render(original, asked);
    const std::string originalMovie = test::readFile(asked);
    fs::copy(original, copy, fs::copy_options::recursive);
    ASSERT_EQ(test::readFile(copy / "project.json"), test::readFile(original / "project.json"));

    render(copy, out / "X 2.mp4");
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"X.mp4", "X 2.mp4"}));
    EXPECT_EQ(test::readFile(asked), originalMovie);
    EXPECT_EQ(probeVideo(out / "X 2.mp4")["codec_name"], "h264");

    // Shorter now, so its new movie tells itself from the old one.
    editSettings(original, [](json& settings) { settings["trimEnd"] = 0.5; });
    render(original, asked);
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"X.mp4", "X 2.mp4"}));
    EXPECT_NE(test::readFile(asked), originalMovie);
}

// The path a "✓ rendered <path> with …" line names.
std::string renderedPath(const std::string& line) {
    const std::string start = "✓ rendered ";
    if (!line.starts_with(start)) return {};
    return line.substr(start.size(), line.rfind(" with ") - start.size());
}

// Two reels of one name rendered to one file at the same moment: both found the name free as
// they began, so the one that finishes second takes the next number. Each line names the file
// its render really got, each reel lists that file, and both movies are whole.
TEST(HeadlessRenderSameName, TwoRendersStartedTogetherEachKeepTheirMovie) {
    test::TempDir root;
    const fs::path out = root / "out";
    fs::create_directories(out);
    const fs::path asked = out / "Demo.mp4";
    const fs::path reels[] = {root / "first", root / "second"};
    std::vector<std::map<std::string, std::string>> variables;
    for (const auto& reel : reels) {
        makeReel(reel, 1.0, "Demo");
        variables.push_back({{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", asked.string()}});
    }

    const auto runs = runAppsTogether(variables);
    std::set<std::string> got;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(reels[i].filename().string());
        ASSERT_TRUE(runs[i].finished) << runs[i].errors;
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].errors;
        ASSERT_EQ(runs[i].lines.size(), 1u) << runs[i].errors;
        const std::string movie = renderedPath(runs[i].lines[0]);
        ASSERT_FALSE(movie.empty()) << runs[i].lines[0];
        got.insert(movie);
        const json listed = json::parse(test::readFile(reels[i] / "project.json")).at("renderedMovies");
        ASSERT_FALSE(listed.empty());
        EXPECT_EQ(listed.back().at("path"), movie);
        EXPECT_NEAR(std::strtod(probeVideo(movie)["duration"].c_str(), nullptr), 1.0, 0.05);
    }
    EXPECT_EQ(got, (std::set<std::string>{asked.string(), (out / "Demo 2.mp4").string()}));
    EXPECT_EQ(namesIn(out), (std::set<std::string>{"Demo.mp4", "Demo 2.mp4"}));
}

// The reel's folder renamed while it renders, and another reel moved to its old name: the movie
// and its look are recorded in the folder the render read, under its new name, and the other
// reel's file stays byte for byte.
TEST(HeadlessRenderSameName, AReelRenamedWhileItRendersRecordsTheMovieInItsOwnFile) {
    test::TempDir root;
    const fs::path reel = root / "reel";
    const fs::path other = root / "other";
    makeReel(reel, 1.0, "Demo");
    makeReel(other, 1.0, "Other");
    const std::string othersFile = test::readFile(other / "project.json");
    const fs::path out = root / "out";
    fs::create_directories(out);
    const fs::path movie = out / "movie.mp4";

    bool swapped = false;
    const auto run = runAppWatching({{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", movie.string()}}, [&] {
        // Once the movie is being written, the reel has been read.
        if (pendingFilesIn(out).empty()) return false;
        fs::rename(reel, root / "renamed");
        fs::rename(other, reel);
        return swapped = true;
    });
    ASSERT_TRUE(swapped) << "the render ended before it wrote anything";
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << run.errors;
    EXPECT_EQ(renderedPath(run.lines[0]), movie.string()) << run.lines[0];
    EXPECT_EQ(test::readFile(reel / "project.json"), othersFile);
    const json listed = json::parse(test::readFile(root / "renamed" / "project.json")).at("renderedMovies");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].at("path"), movie.string());
    EXPECT_TRUE(pendingFilesIn(root / "renamed").empty());
    EXPECT_TRUE(pendingFilesIn(reel).empty());
}

// The reel's record as another program (or the editor) saves it during a render: a new name, a
// canvas and a cut, written in one rename of a whole new file or in place.
ProjectInfo savedMeanwhile(const fs::path& reel) {
    auto project = Project::load(reel);
    EXPECT_TRUE(project.ok());
    ProjectInfo info = project ? project->info() : ProjectInfo{};
    info.name = "Saved during the render";
    info.settings.aspect = AspectRatio::tall;
    info.settings.cuts = {CutSegment{Uuid::random(), 0.2, 0.4}};
    return info;
}

void saveInOneRename(const fs::path& reel, const std::string& bytes) {
    test::writeFile(reel / "saving.json", bytes);
    fs::rename(reel / "saving.json", reel / "project.json");
}

void saveInPlace(const fs::path& reel, const std::string& bytes) {
    const int fd = ::open((reel / "project.json").c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

// The movies a reel's file lists, by path.
std::vector<std::string> listedMovies(const fs::path& reel) {
    std::vector<std::string> paths;
    const json record = json::parse(test::readFile(reel / "project.json"));
    if (!record.contains("renderedMovies")) return paths;
    for (const auto& movie : record.at("renderedMovies")) paths.push_back(movie.at("path"));
    return paths;
}

struct HeldCase {
    const char* name;
    bool defaultOutput;  // the reel's rendered.mp4, else out/movie.mp4
    // What happens during the render, once the movie is being written; the reel is root/reel,
    // another reel root/other, `save` the reel's file as another program saves it.
    std::function<void(const fs::path& root, const std::string& save)> meanwhile;
    int status;
    // The folder that holds the reel at the end, under root.
    const char* reelAfter;
    // What the line says after ", but " (status 2), or nothing.
    const char* flaw;
    // The save made meanwhile, which the reel's file must hold (besides the movie).
    bool saved;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.name; }

// What happens to the reel's folder or its file while a render runs: a save of the editor or
// another program stays, with the movie added to it (the render writes nothing else, least of
// all the file as it read it at its start); a link put in the project file's place is not
// followed into another reel (said, status 2); a folder renamed, even with another reel moved
// to its old name, gets its movie and its record where it is now, and no hidden file is left.
class HeadlessRenderHeldReel : public ::testing::TestWithParam<HeldCase> {};

TEST_P(HeadlessRenderHeldReel, WritesOnlyIntoTheReelItRead) {
    const HeldCase& c = GetParam();
    test::TempDir root;
    const fs::path reel = root / "reel";
    const fs::path other = root / "other";
    makeReel(reel, 2.0, "Demo");
    makeReel(other, 1.0, "Other");
    const std::string othersFile = test::readFile(other / "project.json");
    const ProjectInfo saved = savedMeanwhile(reel);
    const std::string save = saved.encodeFile().value();
    const fs::path out = root / "out";
    fs::create_directories(out);
    std::map<std::string, std::string> variables{{"LUMIVID_RENDER", reel.string()}};
    if (!c.defaultOutput) variables["LUMIVID_RENDER_OUT"] = (out / "movie.mp4").string();
    const fs::path writing = c.defaultOutput ? reel : out;

    bool happened = false;
    const auto run = runAppWatching(variables, [&] {
        // Once the movie has its first bytes, the reel has been read and its movies opened.
        const auto pending = pendingFilesIn(writing);
        std::error_code unknown;
        if (pending.empty() || fs::file_size(writing / *pending.begin(), unknown) == 0 || unknown) return false;
        c.meanwhile(root.path(), save);
        return happened = true;
    });
    ASSERT_TRUE(happened) << "the render ended before it wrote anything";
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, c.status) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << run.errors;

    const fs::path reelNow = root / c.reelAfter;
    const fs::path movie = c.defaultOutput ? reelNow / "rendered.mp4" : out / "movie.mp4";
    const std::string rendered = "rendered " + movie.string() + " with ";
    if (c.flaw == nullptr) {
        EXPECT_TRUE(run.lines[0].starts_with("✓ " + rendered)) << run.lines[0];
        EXPECT_EQ(listedMovies(reelNow), std::vector<std::string>{movie.string()});
    } else {
        EXPECT_TRUE(run.lines[0].starts_with("✗ " + rendered)) << run.lines[0];
        EXPECT_TRUE(run.lines[0].ends_with(std::string(", but ") + c.flaw)) << run.lines[0];
    }
    EXPECT_EQ(probeVideo(movie)["codec_name"], "h264");
    const auto after = Project::load(reelNow);
    ASSERT_TRUE(after.ok()) << after.error().describe();
    if (c.saved) {
        EXPECT_EQ(after->info().name, saved.name);
        EXPECT_EQ(after->info().settings, saved.settings) << "the render's look is its movie's alone";
    }
    // Another reel, wherever it is, is left byte for byte.
    const fs::path otherNow = fs::exists(other) ? other : reel;
    EXPECT_EQ(test::readFile(otherNow / "project.json"), othersFile);
    EXPECT_FALSE(fs::exists(otherNow / "rendered.mp4"));
    for (const fs::path& folder : {reelNow, otherNow, out}) EXPECT_TRUE(pendingFilesIn(folder).empty()) << folder;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HeadlessRenderHeldReel,
    ::testing::Values(
        HeldCase{"a_save_in_one_rename",
                 false,
                 [](const fs::path& root, const std::string& save) { saveInOneRename(root / "reel", save); },
                 0,
                 "reel",
                 nullptr,
                 true},
        HeldCase{"a_save_in_place",
                 true,
                 [](const fs::path& root, const std::string& save) { saveInPlace(root / "reel", save); },
                 0,
                 "reel",
                 nullptr,
                 true},
        HeldCase{"a_link_put_in_the_project_files_place",
                 false,
                 [](const fs::path& root, const std::string&) {
                     fs::remove(root / "reel" / "project.json");
                     fs::create_symlink(root / "other" / "project.json", root / "reel" / "project.json");
                 },
                 2,
                 "reel",
                 "the reel could not record it: a link was put in the place of its project file.",
                 false},
        HeldCase{"the_folder_renamed",
                 true,
                 [](const fs::path& root, const std::string&) { fs::rename(root / "reel", root / "renamed"); },
                 0,
                 "renamed",
                 nullptr,
                 false},
        HeldCase{"the_folder_renamed_and_another_reel_moved_to_its_name",
                 true,
                 [](const fs::path& root, const std::string&) {
                     fs::rename(root / "reel", root / "renamed");
                     fs::rename(root / "other", root / "reel");
                 },
                 0,
                 "renamed",
                 nullptr,
                 false}),
    [](const ::testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

// One reel rendered to two files at once: both movies are the reel's, and its file lists both,
// whichever render recorded second having found the first's entry there.
TEST(HeadlessRenderSameName, TwoRendersOfOneReelAtOnceAreBothRemembered) {
    test::TempDir root;
    const fs::path reel = root / "reel";
    makeReel(reel, 1.0, "Demo");
    const fs::path out = root / "out";
    fs::create_directories(out);
    const std::vector<fs::path> movies{out / "Demo.mp4", out / "Demo (square).mp4"};
    std::vector<std::map<std::string, std::string>> variables;
    for (const auto& movie : movies) {
        variables.push_back({{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", movie.string()}});
    }
    const auto runs = runAppsTogether(variables);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_TRUE(runs[i].finished) << runs[i].errors;
        EXPECT_EQ(runs[i].exitCode, 0) << runs[i].errors;
        ASSERT_EQ(runs[i].lines.size(), 1u) << runs[i].errors;
        EXPECT_TRUE(runs[i].lines[0].starts_with("✓ rendered " + movies[i].string() + " with ")) << runs[i].lines[0];
    }
    const std::vector<std::string> listed = listedMovies(reel);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string>{movies[0].string(), movies[1].string()}));
}

// A folder made read-only for the application: by its permissions, or for root, who writes
// through them, by mounting it read-only onto itself. Put back as it was at the end.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
        if (::geteuid() != 0) {
            fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
            return;
        }
        const QString place = QString::fromStdString(folder_.string());
        bound_ = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("--bind"), place, place}) == 0;
        if (bound_) {
            QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), place});
        }
    }
    ~ReadOnlyFolder() {
        if (bound_) {
            QProcess::execute(QStringLiteral("umount"), {QString::fromStdString(folder_.string())});
        } else {
            std::error_code ignored;
            fs::permissions(folder_, fs::perms::owner_all, fs::perm_options::add, ignored);
        }
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // What the system says, whichever way was tried.
    bool holds() const { return ::access(folder_.c_str(), W_OK) != 0; }

private:
    fs::path folder_;
    bool bound_ = false;
};

// The movie is made but the reel cannot record it or its look: the line says so, in words, with
// the status of a movie that has a flaw, since the next render would take the movie for another
// reel's and the editor would not show its look. The system's words go to the log.
TEST(HeadlessRenderUnrecorded, AReelThatCannotBeSavedIsSaidSo) {
    test::TempDir root;
    const fs::path reel = root / "reel";
    makeReel(reel, 1.0);
    const fs::path out = root / "out";
    fs::create_directories(out);
    const fs::path movie = out / "movie.mp4";
    const auto before = filesOf(reel);
    const ReadOnlyFolder locked(reel);
    if (!locked.holds()) GTEST_SKIP() << "the reel's folder cannot be made read-only here";

    const auto run = runApp({{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", movie.string()}});
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << run.errors;
    EXPECT_TRUE(run.lines[0].starts_with("✗ rendered " + movie.string() + " with ")) << run.lines[0];
    EXPECT_TRUE(run.lines[0].ends_with(", but the reel could not record it: its folder is read-only."))
        << run.lines[0];
    EXPECT_NE(run.errors.find((reel / "project.json").string()), std::string::npos) << run.errors;
    EXPECT_EQ(probeVideo(movie)["codec_name"], "h264");
    EXPECT_EQ(filesOf(reel), before);
}

struct FlawCase {
    const char* name;
    std::function<void(const fs::path& reel)> arrange;
    const char* flaw;  // what the line says of it
    // The recording's length: as short as shows the flaw, as each case's render is an app's run
    // over every frame.
    double seconds = 1.0;
};

void PrintTo(const FlawCase& c, std::ostream* out) { *out << c.name; }

// A movie made whole but without what the reel should have given it, or over a stretch of the
// recording that is damaged: the line says what and why after ", but", with the status of a
// movie that has a flaw, as a reel that cannot record its movie does. The movie is there.
class HeadlessRenderFlaws : public ::testing::TestWithParam<FlawCase> {};

TEST_P(HeadlessRenderFlaws, AreSaidWithStatus2) {
    const FlawCase& c = GetParam();
    test::TempDir root;
    const fs::path reel = root / "reel";
    makeReel(reel, c.seconds);
    c.arrange(reel);
    const fs::path movie = root / "movie.mp4";

    const auto run = runApp({{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", movie.string()}});
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 2) << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << run.errors;
    EXPECT_TRUE(run.lines[0].starts_with("✗ rendered " + movie.string() + " with ")) << run.lines[0];
    EXPECT_NE(run.lines[0].find(c.flaw), std::string::npos) << run.lines[0];
    EXPECT_EQ(run.lines[0].find("0.0 s"), std::string::npos) << run.lines[0];
    EXPECT_EQ(probeVideo(movie)["codec_name"], "h264");
}

INSTANTIATE_TEST_SUITE_P(
    Flaws, HeadlessRenderFlaws,
    ::testing::Values(
        // Its size alone tells: the file is sparse, and never read.
        FlawCase{"pointer_log_over_its_limit",
                 [](const fs::path& reel) { fs::resize_file(reel / "events.json", 129ull * 1024 * 1024); },
                 "with 0 zooms, but the clicks were not used: events.json is larger than 128 MB."},
        FlawCase{"pointer_log_unreadable",
                 [](const fs::path& reel) {
                     fs::remove(reel / "events.json");
                     fs::create_directory(reel / "events.json");
                 },
                 "with 0 zooms, but the clicks were not used: events.json cannot be read"},
        FlawCase{"pointer_log_damaged",
                 [](const fs::path& reel) { test::writeFile(reel / "events.json", "{\"version\": 1, \"clicks\": ["); },
                 "with 0 zooms, but the clicks were not used: events.json is damaged."},
        // Garbage over the picture at 2.6 s of a 10 fps recording: it is lost, so the one before it
        // stays on screen (a freeze, counted from where that one began), and those after it, up
        // to the end, come out smeared.
        FlawCase{"recording_damaged_briefly",
                 [](const fs::path& reel) { ASSERT_TRUE(test::writeGarbage(reel / "raw.mov", 2.6, 2.7)); },
                 ", but the picture freezes at 0:02 for 0.2 s and is damaged at 0:02 for 0.3 s, where the "
                 "recording is damaged.", 3.0}),
    [](const ::testing::TestParamInfo<FlawCase>& info) { return std::string(info.param.name); });

// A render into a disk that is full says so as the Render sheet does, naming the movie and its
// folder (not the hidden file it was writing into) and what to do; the status is a failure's,
// nothing is left on the disk and the reel stays as it was.
TEST(HeadlessRenderFullDisk, SaysTheDiskIsFullNamingTheMovieAndItsFolder) {
    test::TempDir root;
    const fs::path reel = root / "reel";
    makeReel(reel, 1.0);
    const auto before = filesOf(reel);
    SmallDisk disk(root / "disk", SmallDisk::Options{QStringLiteral("1m"), false});
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here: " << disk.whyNot().toStdString();
    // Filled to the last byte; the folder the movie goes into is made by the render.
    disk.shell(QStringLiteral("cat /dev/zero > \"$1/filler\"; exit 0"),
               {QString::fromStdString((root / "disk").string())});
    const fs::path out = root / "disk" / "out";
    const fs::path movie = out / "movie.mp4";

    const auto run = runAppThrough(
        [&](const QString& program, const QStringList& arguments) { return disk.command(program, arguments); },
        {{"LUMIVID_RENDER", reel.string()}, {"LUMIVID_RENDER_OUT", movie.string()}});
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_EQ(
        run.lines,
        std::vector<std::string>{"✗ render failed: The disk that holds the folder “" + out.string() +
                                 "” is full, so Lumivid can’t write “movie.mp4” there. Free some space, or set "
                                 "LUMIVID_RENDER_OUT to a file in another folder."})
        << run.errors;
    std::error_code none;
    EXPECT_TRUE(!fs::exists(disk.seen(out), none) || fs::is_empty(disk.seen(out), none));
    EXPECT_EQ(filesOf(reel), before);
}

// An interrupt stops the render as Stop does: no temporary is left, the old movie and the reel
// stay as they were, and the status is the signal's (128 + 15).
TEST(HeadlessRenderSignals, TermStopsTheRenderAndLeavesNothing) {
    test::TempDir root;
    const fs::path reel = root / "reel";
    makeReel(reel, 30.0);
    test::writeFile(reel / "rendered.mp4", kOldRender);
    const auto before = filesOf(reel);

    bool sawTemporary = false;
    const auto run = runAppAndSignal(
        {{"LUMIVID_RENDER", reel.string()}}, [&] { return sawTemporary = !pendingFilesIn(reel).empty(); }, SIGTERM);
    ASSERT_TRUE(sawTemporary) << "the render ended before it wrote anything";
    ASSERT_TRUE(run.finished) << run.errors;
    EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.errors;
    EXPECT_EQ(run.lines, std::vector<std::string>{"✗ render stopped by SIGTERM"});
    EXPECT_TRUE(pendingFilesIn(reel).empty());
    EXPECT_EQ(filesOf(reel), before);
}

}  // namespace
}  // namespace lumivid::e2e
