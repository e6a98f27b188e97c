#include "core/export/movie_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <cerrno>
#include <random>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/common/uuid.h"
#include "core/model/choices.h"
#include "core/model/project.h"
#include "core/model/segments.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

TEST(MovieNames, AnotherReelsMovieGetsTheNextFreeNumberAndOwnMoviesAreReplaced) {
    const struct {
        const char* what;
        std::set<std::string> there;    // names in the folder
        std::vector<std::string> own;   // names the reel rendered
        std::string wanted;
        std::string got;
    } cases[] = {
        {"nothing there", {}, {}, "Demo.mp4", "Demo.mp4"},
        {"another reel's movie", {"Demo.mp4"}, {}, "Demo.mp4", "Demo 2.mp4"},
        {"its own movie", {"Demo.mp4"}, {"Demo.mp4"}, "Demo.mp4", "Demo.mp4"},
        {"the numbers taken", {"Demo.mp4", "Demo 2.mp4", "Demo 3.mp4"}, {}, "Demo.mp4", "Demo 4.mp4"},
        {"a gap in the numbers", {"Demo.mp4", "Demo 3.mp4"}, {}, "Demo.mp4", "Demo 2.mp4"},
        {"its own numbered movie", {"Demo.mp4", "Demo 2.mp4"}, {"Demo 2.mp4"}, "Demo.mp4", "Demo 2.mp4"},
        {"a GIF", {"Demo.gif", "Demo 2.gif"}, {}, "Demo.gif", "Demo 3.gif"},
        {"a name with dots", {"take 1.2.mp4"}, {}, "take 1.2.mp4", "take 1.2 2.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir root;
        const fs::path folder = root / "Exports";
        const fs::path reel = root / "reel";
        fs::create_directories(folder);
        fs::create_directories(reel);
        for (const auto& name : c.there) test::writeFile(folder / name, name);
        std::vector<RenderedMovie> own;
        for (const auto& name : c.own) own.push_back(MovieNames::record(folder / name, reel));
        EXPECT_EQ(MovieNames::unclaimed(folder / c.wanted, own, reel, MovieNames::exists), folder / c.got);
    }
}

// A reel's list names a movie, but only the very file a render of this reel wrote, from this
// reel's folder, is its own to replace: the list travels with a copy of the folder, and a record
// can name any file, yet neither lets a render replace what it did not write.
TEST(MovieNames, OnlyTheVeryMovieThisReelWroteIsReplaced) {
    // Reel "Demo" rendered Exports/X.mp4 and listed it.
    struct Scene {
        fs::path root;
        fs::path movie;
        fs::path reel;                   // the folder of the reel that renders now
        std::vector<RenderedMovie> own;  // its list
    };
    // Another file put in the movie's place, with the movie's time.
    const auto putInPlace = [](const fs::path& movie, const std::string& bytes) {
        const fs::path beside = movie.parent_path() / ".new";
        test::writeFile(beside, bytes);
        fs::last_write_time(beside, fs::last_write_time(movie));
        fs::rename(beside, movie);
    };
    const struct {
        const char* what;
        std::function<void(Scene&)> change;
        const char* got;
    } cases[] = {
        {"its own movie, unchanged", [](Scene&) {}, "X.mp4"},
        {"the reel's folder renamed",
         [](Scene& s) {
             fs::rename(s.reel, s.root / "Demo renamed");
             s.reel = s.root / "Demo renamed";
         },
         "X.mp4"},
        {"a copy of the reel's folder, with its list",
         [](Scene& s) {
             fs::copy(s.reel, s.root / "Demo copy", fs::copy_options::recursive);
             s.reel = s.root / "Demo copy";
         },
         "X 2.mp4"},
        // The same bytes and time: only the inode tells it.
        {"the movie replaced by another file", [&](Scene& s) { putInPlace(s.movie, test::readFile(s.movie)); },
         "X 2.mp4"},
        {"the movie made longer", [](Scene& s) { test::writeFile(s.movie, test::readFile(s.movie) + " and more"); },
         "X 2.mp4"},
        // The same inode and size: only the time tells it.
        {"the movie changed in place",
         [](Scene& s) {
             const auto time = fs::last_write_time(s.movie);
             std::ofstream(s.movie, std::ios::binary | std::ios::in) << "The";
             fs::last_write_time(s.movie, time + std::chrono::microseconds(1));
         },
         "X 2.mp4"},
        {"an entry of the path alone, as older versions and hands write it",
         [](Scene& s) { s.own = {RenderedMovie{s.movie.string(), std::nullopt}}; }, "X 2.mp4"},
        {"an entry received with the reel from another computer",
         [](Scene& s) { s.own = {RenderedMovie{s.movie.string(), RenderedMovie::Identity{1, 2, 3, 4, 5, 6}}}; },
         "X 2.mp4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir root;
        Scene scene{root.path(), root / "Exports" / "X.mp4", root / "Demo", {}};
        fs::create_directories(scene.movie.parent_path());
        fs::create_directories(scene.reel);
        test::writeFile(scene.movie, "the movie this reel rendered");
        scene.own = {MovieNames::record(scene.movie, scene.reel)};
        ASSERT_TRUE(scene.own.front().identity.has_value());

        c.change(scene);
        const bool own = std::string(c.got) == "X.mp4";
        EXPECT_EQ(MovieNames::isOwn(scene.own, scene.reel, scene.movie), own);
        EXPECT_EQ(MovieNames::unclaimed(scene.movie, scene.own, scene.reel, MovieNames::exists),
                  scene.movie.parent_path() / c.got);
    }
}

// A render takes its movie's name only as the movie is complete, in one step that never
// replaces a file: two renders of two reels that both found "Demo.mp4" free as they began each
// keep their movie, in whichever order they finish, and so does a file the user put there
// meanwhile. The reel's own earlier movie is replaced while it is the very file it wrote, and
// kept (the new one beside it) when it changed after the render began.
TEST(MovieNames, AMovieTakesTheNameThatIsFreeWhenItIsComplete) {
    struct Scene {
        fs::path folder;  // where the movies go
        fs::path reel;    // the folder of the reel that renders
        std::vector<RenderedMovie> own;
        std::optional<PendingFile> other;  // another reel's render, finished first
    };
    const struct {
        const char* what;
        std::function<void(Scene&)> before;     // as the render begins
        std::function<void(Scene&)> meanwhile;  // while it renders
        const char* got;
        std::map<std::string, std::string> kept;  // other files afterwards, with their bytes
    } cases[] = {
        {"another render finishes first", [](Scene&) {},
         [](Scene& s) { ASSERT_TRUE(MovieNames::place(*s.other, s.folder / "Demo.mp4", {}, s.folder).ok()); },
         "Demo 2.mp4", {{"Demo.mp4", "the other render"}}},
        {"another render finishes last", [](Scene&) {}, [](Scene&) {}, "Demo.mp4", {{"Demo 2.mp4", "the other render"}}},
        {"a file of the user's put there", [](Scene&) {},
         [](Scene& s) { test::writeFile(s.folder / "Demo.mp4", "the user's"); }, "Demo 2.mp4",
         {{"Demo.mp4", "the user's"}}},
        {"a link put there", [](Scene&) {},
         [](Scene& s) { fs::create_symlink("elsewhere.mp4", s.folder / "Demo.mp4"); }, "Demo 2.mp4", {}},
        {"its own movie, unchanged",
         [](Scene& s) {
             test::writeFile(s.folder / "Demo.mp4", "its earlier movie");
             s.own = {MovieNames::record(s.folder / "Demo.mp4", s.reel)};
         },
         [](Scene&) {}, "Demo.mp4", {}},
        {"its own movie, changed just before",
         [](Scene& s) {
             test::writeFile(s.folder / "Demo.mp4", "its earlier movie");
             s.own = {MovieNames::record(s.folder / "Demo.mp4", s.reel)};
         },
         [](Scene& s) { test::writeFile(s.folder / "Demo.mp4", "its earlier movie, edited"); }, "Demo 2.mp4",
         {{"Demo.mp4", "its earlier movie, edited"}}},
        {"its own movie replaced by another's",
         [](Scene& s) {
             test::writeFile(s.folder / "Demo.mp4", "its earlier movie");
             s.own = {MovieNames::record(s.folder / "Demo.mp4", s.reel)};
         },
         [](Scene& s) {
             fs::remove(s.folder / "Demo.mp4");
             ASSERT_TRUE(MovieNames::place(*s.other, s.folder / "Demo.mp4", {}, s.folder).ok());
         },
         "Demo 2.mp4", {{"Demo.mp4", "the other render"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir root;
        Scene scene{root / "Exports", root / "reel", {}, std::nullopt};
        fs::create_directories(scene.folder);
        fs::create_directories(scene.reel);
        c.before(scene);
        // Both renders began while the name was free to them.
        EXPECT_EQ(MovieNames::unclaimed(scene.folder / "Demo.mp4", scene.own, scene.reel, MovieNames::exists),
                  scene.folder / "Demo.mp4");
        auto mine = PendingFile::create(scene.folder / "Demo.mp4", "this render");
        auto other = PendingFile::create(scene.folder / "Demo.mp4", "the other render");
        ASSERT_TRUE(mine.ok() && other.ok());
        scene.other.emplace(std::move(*other));
        c.meanwhile(scene);

        const auto placed = MovieNames::place(*mine, scene.folder / "Demo.mp4", scene.own, scene.reel);
        ASSERT_TRUE(placed.ok()) << placed.error().describe();
        EXPECT_EQ(*placed, scene.folder / c.got);
        EXPECT_EQ(mine->target(), scene.folder / c.got);
        EXPECT_EQ(test::readFile(scene.folder / c.got), "this render");
        if (scene.other->path().empty()) {
            for (const auto& [name, bytes] : c.kept) EXPECT_EQ(test::readFile(scene.folder / name), bytes) << name;
        } else {
            // The other render finishes last and goes beside this one.
            ASSERT_TRUE(MovieNames::place(*scene.other, scene.folder / "Demo.mp4", {}, root / "another reel").ok());
            for (const auto& [name, bytes] : c.kept) EXPECT_EQ(test::readFile(scene.folder / name), bytes) << name;
        }
        for (const auto& entry : fs::directory_iterator(scene.folder)) {
            EXPECT_FALSE(isPendingFileName(entry.path().filename().string())) << entry.path();
        }
    }
}

// A movie that cannot take a name fails naming the movie, never the hidden file it was written
// into, and dropping it leaves no hidden file.
TEST(MovieNames, AMovieThatCannotBePlacedIsNamedAndLeavesNothing) {
    const struct {
        const char* what;
        int renameFails;  // what every no-replace rename answers
        const char* says;
    } cases[] = {
        {"every number taken", EEXIST, "every number up to"},
        {"the disk full at the rename", ENOSPC, "No space left on device"},
        {"the folder read-only at the rename", EROFS, "Read-only file system"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir folder;
        CommitSteps steps = CommitSteps::system();
        steps.renameWithoutReplacing = [&c](const fs::path&, const fs::path&) { return c.renameFails; };
        {
            auto movie = PendingFile::reserve(folder / "Demo.mp4", ".partial.mp4");
            ASSERT_TRUE(movie.ok());
            const auto placed = MovieNames::place(*movie, folder / "Demo.mp4", {}, folder / "reel", steps);
            ASSERT_FALSE(placed.ok());
            const std::string& message = placed.error().message;
            EXPECT_NE(message.find("Demo"), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
            EXPECT_EQ(message.find(".partial"), std::string::npos) << message;
            EXPECT_EQ(message.find(".lumivid-"), std::string::npos) << message;
        }
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

TEST(MovieNames, ANumberedLongNameStaysWithinTheFileNameLimit) {
    const std::string stem(120, 'x');
    const std::string accented = stem + "é";  // two bytes that must not be split
    const fs::path wanted = fs::path("/videos") / (accented + ".mp4");
    const auto everythingUnnumbered = [&](const fs::path& file) { return file == wanted; };
    const fs::path got = MovieNames::unclaimed(wanted, {}, "/videos/reel", everythingUnnumbered, 125);
    const std::string name = got.filename().string();
    EXPECT_LE(name.size(), 125u);
    EXPECT_TRUE(name.ends_with(" 2.mp4")) << name;
    EXPECT_EQ(name.substr(0, 119), stem.substr(0, 119));
}

TEST(MovieNames, TheReelRemembersEachMovieOnceNewestLast) {
    const test::TempDir root;
    const fs::path reel = root / "Demo";
    const fs::path movie = root / "X.mp4";
    fs::create_directories(reel);
    test::writeFile(movie, "the movie this reel rendered");
    std::vector<RenderedMovie> own;
    MovieNames::remember(own, MovieNames::record(movie, reel));
    MovieNames::remember(own, {(root / "X (square).mp4").string(), std::nullopt});
    // Rendered again: the entry of that path, however spelled, gives way to the new movie's.
    test::writeFile(movie, "the movie this reel rendered again");
    const RenderedMovie again = MovieNames::record(root / "." / "X.mp4", reel);
    MovieNames::remember(own, again);
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0].path, (root / "X (square).mp4").string());
    EXPECT_EQ(own[1], again);
    EXPECT_EQ(own[1].path, movie.string());
    EXPECT_TRUE(MovieNames::isOwn(own, reel, root / "x" / ".." / "X.mp4"));
    for (int i = 0; i < 100; ++i) {
        MovieNames::remember(own, {"/videos/take " + std::to_string(i) + ".mp4", std::nullopt});
    }
    EXPECT_EQ(own.size(), MovieNames::kRemembered);
    EXPECT_EQ(own.back().path, "/videos/take 99.mp4");
    // A path that is not UTF-8 stays out: the reel's file could not be saved with it.
    MovieNames::remember(own, {"/videos/take \xff.mp4", std::nullopt});
    EXPECT_EQ(own.back().path, "/videos/take 99.mp4");
}

// A render no open editor remembers writes its movie into the reel's own file: the list gains
// it, and nothing else of the file changes, not even what this version does not know or would
// read another way. A file that is no reel's is left as it is.
TEST(MovieNames, AMovieIsRememberedInTheReelsFileAndNothingElseChanges) {
    using nlohmann::json;
    const std::string movie = "/videos/Exports/Demo 2.mp4";
    // What a render took of its movie once it was in place.
    const RenderedMovie rendered{movie, RenderedMovie::Identity{64769, 1234567, 4096, 1734277320123456789, 64769, 42}};
    const auto reelRecord = [](const std::function<void(json&)>& change) {
        ProjectInfo info;
        info.name = "Demo";
        info.duration = 4;
        info.width = 320;
        info.height = 180;
        json record = json::parse(info.encodeFile().value());
        change(record);
        return record.dump(2);
    };
    const struct {
        const char* what;
        std::string file;  // project.json before; empty: none
        bool remembered;   // the call succeeds
        json movies;       // the list afterwards, when it does
    } cases[] = {
        {"no list yet", reelRecord([](json&) {}), true, {rendered.toJson()}},
        {"another movie listed", reelRecord([](json& r) { r["renderedMovies"] = {"/videos/Old.mp4"}; }), true,
         {"/videos/Old.mp4", rendered.toJson()}},
        {"listed before another", reelRecord([&](json& r) { r["renderedMovies"] = {movie, "/videos/Old.mp4"}; }),
         true, {"/videos/Old.mp4", rendered.toJson()}},
        {"keys of a newer version and odd settings",
         reelRecord([](json& r) {
             r["fromANewerVersion"] = {{"kept", true}};
             r["settings"]["padding"] = "wide";
             r["settings"]["glow"] = 0.25;
         }),
         true, {rendered.toJson()}},
        {"not a reel's file", R"({"name": "Demo"})", false, {}},
        {"not JSON", "garbage {", false, {}},
        {"no file", "", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir folder;
        const Project reel(folder.path(), ProjectInfo{});
        if (!c.file.empty()) test::writeFile(reel.infoURL(), c.file);

        const Status remembered = MovieNames::rememberInReel(reel, rendered);
        EXPECT_EQ(remembered.ok(), c.remembered);
        if (!c.remembered) {
            if (c.file.empty()) {
                EXPECT_FALSE(fs::exists(reel.infoURL()));
            } else {
                EXPECT_EQ(test::readFile(reel.infoURL()), c.file);
            }
            continue;
        }
        json after = json::parse(test::readFile(reel.infoURL()));
        EXPECT_EQ(after["renderedMovies"], c.movies);
        json before = json::parse(c.file);
        after.erase("renderedMovies");
        before.erase("renderedMovies");
        EXPECT_EQ(after, before);
    }
}

// The record of a reel as a program saves it: `name`, a canvas, a cut and a speed of its own.
std::string savedRecord(const std::string& name, AspectRatio aspect, double cutStart) {
    ProjectInfo info;
    info.name = name;
    info.duration = 8;
    info.width = 320;
    info.height = 180;
    info.settings.aspect = aspect;
    info.settings.cuts = {CutSegment{Uuid::random(), cutStart, cutStart + 0.5}};
    info.settings.speeds = {SpeedSegment{Uuid::random(), 5.0, 6.0, 2.0}};
    return info.encodeFile().value();
}

// The record written in place (truncated, then written) or in one rename of a whole new file,
// as the editor, a script or a sync tool saves it. No allocation: it runs in a forked child.
void saveOver(const char* target, const char* beside, const std::string& bytes, bool inPlace) {
    const int fd = ::open(inPlace ? target : beside, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::_Exit(1);
    ::close(fd);
    if (!inPlace && ::rename(beside, target) != 0) std::_Exit(1);
}

// Memory-backed where there is one, so that our steps and the other program's interleave finely.
fs::path racingPlace() {
    const fs::path memory = "/dev/shm";
    return ::access(memory.c_str(), W_OK | X_OK) == 0 ? memory : fs::temp_directory_path();
}

// A render records its movie while another program saves the reel (a new name, canvas, cut and
// speed), in one rename or in place, its write falling anywhere in the record's read, merge and
// replace. Whichever comes last, nothing of the other program's save is lost: the file ends as
// their save with the movie added (the record came after it, or found it and merged again), or
// as their save alone (they wrote last, over a file that had the movie); never as the file the
// record read with the movie added, nor torn. A record that read and then replaced the file
// without looking again loses their save in some of the rounds.
TEST(MovieNames, ARecordRacingAnotherSaveKeepsBothSides) {
    using nlohmann::json;
    const RenderedMovie movie{"/videos/Exports/Demo.mp4", std::nullopt};
    constexpr int kRounds = 80;
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "saved in place" : "saved in one rename");
        test::TempDir dir(racingPlace());
        const fs::path target = dir / "project.json";
        const fs::path beside = dir / "their-save.json";
        std::vector<std::string> bases;
        std::vector<std::string> theirs;
        for (int round = 0; round < kRounds; ++round) {
            bases.push_back(savedRecord("Base " + std::to_string(round), AspectRatio::wide, 1.0));
            theirs.push_back(savedRecord("Theirs " + std::to_string(round), AspectRatio::square, 2.0));
        }
        int go[2];
        int done[2];
        ASSERT_EQ(::pipe(go), 0);
        ASSERT_EQ(::pipe(done), 0);
        const std::string targetText = target.string();
        const std::string besideText = beside.string();
        const pid_t saver = ::fork();
        ASSERT_GE(saver, 0);
        if (saver == 0) {
            ::close(go[1]);
            ::close(done[0]);
            std::minstd_rand random(11);
            for (int round = 0; ::read(go[0], &round, sizeof round) == sizeof round;) {
                // A head start that differs each round, so the save falls anywhere in the record.
                const unsigned spins = random() % 200000;
                for (volatile unsigned spin = 0; spin < spins;) spin = spin + 1u;
                saveOver(targetText.c_str(), besideText.c_str(), theirs[static_cast<std::size_t>(round)], inPlace);
                if (::write(done[1], &round, sizeof round) != sizeof round) std::_Exit(1);
            }
            std::_Exit(0);
        }
        ::close(go[0]);
        ::close(done[1]);
        int recordedLast = 0;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            test::writeFile(target, bases[static_cast<std::size_t>(round)]);
            bool started = false;
            const auto start = [&] {
                if (!std::exchange(started, true)) {
                    ASSERT_EQ(::write(go[1], &round, sizeof round), static_cast<ssize_t>(sizeof round));
                }
            };
            // Half the rounds the save starts with the record, the others in its last moment.
            if (round % 2 == 0) start();
            Project::FileChange how;
            how.beforeSwap = start;
            const Status recorded = MovieNames::rememberInFile(target, movie, how);
            start();
            int echoed = -1;
            ASSERT_EQ(::read(done[0], &echoed, sizeof echoed), static_cast<ssize_t>(sizeof echoed));
            ASSERT_TRUE(recorded.ok()) << recorded.error().describe();

            json after = json::parse(test::readFile(target));
            if (after.contains("renderedMovies")) {
                EXPECT_EQ(after["renderedMovies"], json::array({movie.toJson()}));
                after.erase("renderedMovies");
                ++recordedLast;
            } else {
                EXPECT_EQ(test::readFile(target), theirs[static_cast<std::size_t>(round)]) << "their bytes, whole";
            }
            EXPECT_EQ(after, json::parse(theirs[static_cast<std::size_t>(round)])) << "their save is kept";
            for (const auto& entry : fs::directory_iterator(dir.path())) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name == "project.json" || name == "their-save.json") << name << " left behind";
            }
        }
        ::close(go[1]);
        ::close(done[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(saver, &status, 0), saver);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        RecordProperty(inPlace ? "recordedLastInPlace" : "recordedLastRenamed", recordedLast);
    }
}

// A save that lands in the very last moment before the record replaces the file (renamed over
// it, or a link put in its place) is found there: the record is made again on their save, or,
// where links are refused, nothing is written anywhere and the call fails on the link.
TEST(MovieNames, ASaveOrALinkInTheLastMomentIsFound) {
    using nlohmann::json;
    const RenderedMovie movie{"/videos/Exports/Demo.mp4", std::nullopt};
    const std::string base = savedRecord("Base", AspectRatio::wide, 1.0);
    const std::string theirs = savedRecord("Theirs", AspectRatio::tall, 3.0);
    const std::string others = savedRecord("Another reel", AspectRatio::classic, 4.0);
    enum class Meanwhile { theirSave, aLink };
    const struct {
        const char* what;
        Meanwhile meanwhile;
        Project::FileChange::Links links;
        bool recorded;
        std::string fileAfter;  // without the movie; the other reel's file stays as it is
    } cases[] = {
        {"a save renamed over it", Meanwhile::theirSave, Project::FileChange::Links::refuse, true, theirs},
        {"a save renamed over it, links followed", Meanwhile::theirSave, Project::FileChange::Links::follow, true,
         theirs},
        {"a link to another reel's file", Meanwhile::aLink, Project::FileChange::Links::refuse, false, others},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path target = dir / "reel" / "project.json";
        const fs::path other = dir / "other" / "project.json";
        fs::create_directories(target.parent_path());
        fs::create_directories(other.parent_path());
        test::writeFile(target, base);
        test::writeFile(other, others);
        bool once = false;
        Project::FileChange how;
        how.links = c.links;
        how.beforeSwap = [&] {
            if (std::exchange(once, true)) return;
            if (c.meanwhile == Meanwhile::theirSave) {
                test::writeFile(dir / "reel" / "their-save.json", theirs);
                fs::rename(dir / "reel" / "their-save.json", target);
            } else {
                fs::remove(target);
                fs::create_symlink(other, target);
            }
        };
        const Status recorded = MovieNames::rememberInFile(target, movie, how);
        EXPECT_EQ(recorded.ok(), c.recorded) << (recorded ? std::string() : recorded.error().describe());
        EXPECT_EQ(test::readFile(other), others);
        if (!c.recorded) {
            EXPECT_EQ(recorded.error().code, ELOOP);
            EXPECT_TRUE(fs::is_symlink(target));
            continue;
        }
        json after = json::parse(test::readFile(target));
        EXPECT_EQ(after["renderedMovies"], json::array({movie.toJson()}));
        after.erase("renderedMovies");
        EXPECT_EQ(after, json::parse(c.fileAfter));
    }
}

// Two renders of one reel to two files, finishing together, each record the movie: both are in
// the reel's list, whichever came second having found the first's and added to it.
TEST(MovieNames, TwoRecordsAtOnceAreBothKept) {
    using nlohmann::json;
    test::TempDir dir(racingPlace());
    const fs::path target = dir / "project.json";
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        test::writeFile(target, savedRecord("Demo", AspectRatio::wide, 1.0));
        const RenderedMovie first{"/videos/Demo.mp4", std::nullopt};
        const RenderedMovie second{"/videos/Demo (square).mp4", std::nullopt};
        Status one = success();
        Status two = success();
        {
            std::jthread a([&] { one = MovieNames::rememberInFile(target, first); });
            std::jthread b([&] { two = MovieNames::rememberInFile(target, second); });
        }
        ASSERT_TRUE(one.ok()) << one.error().describe();
        ASSERT_TRUE(two.ok()) << two.error().describe();
        const json movies = json::parse(test::readFile(target)).at("renderedMovies");
        ASSERT_EQ(movies.size(), 2u) << movies.dump();
        EXPECT_NE(std::find(movies.begin(), movies.end(), first.toJson()), movies.end());
        EXPECT_NE(std::find(movies.begin(), movies.end(), second.toJson()), movies.end());
    }
}

}  // namespace
}  // namespace lumivid
