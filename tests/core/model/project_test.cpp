/*
 * Tests Project, a reel kept as a folder holding raw.mov, events.json, project.json and
 * camera.mov. A Project is equal to, and hashes like, another only through its folder path.
 * inspect and load sort a folder into none, damaged, tooLarge or ok, and the folder is left byte
 * for byte as it was. save encodes the info and writes project.json under kFileLimitBytes, the
 * same limit a load enforces. A failed save leaves the old file, and a save keeps the old file's
 * permission bits and any symlink chain. loadEvents and readEvents read events.json leniently,
 * falling back to the empty record, and readEvents also says why a log went unused.
 */
#include "core/model/project.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_set>

#include <sys/stat.h>

#include "core/common/atomic_file.h"
#include "reel_folder.h"
#include "support/comma_locale.h"

namespace lumivid {
namespace {

using namespace std::chrono;
using test::folderContents;

// The default name lets the identity test vary only the name. The default value is also encoded
// once as kValidRecord.
ProjectInfo sampleInfo(const std::string& name = "Reel") {
    ProjectInfo info;
    info.name = name;
    info.created = sys_days{2024y / June / 1} + 9h;
    info.duration = 12;
    info.width = 1920;
    info.height = 1080;
    return info;
}

TEST(ProjectIdentity, FolderAloneDecidesEqualityAndHash) {
    const Project a("/reels/one", sampleInfo("First"));
    // b shares a's folder but carries another name, so it must still compare and hash as equal.
    const Project b("/reels/one", sampleInfo("Renamed"));
    const Project c("/reels/two", sampleInfo("First"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Project>{}(a), std::hash<Project>{}(b));
    EXPECT_NE(a, c);
    const std::unordered_set<Project> set{a, b, c};
    // a and b collapse into one element, leaving two in the set.
    EXPECT_EQ(set.size(), 2u);
    EXPECT_EQ(a.rawURL(), fs::path("/reels/one/raw.mov"));
    EXPECT_EQ(a.eventsURL(), fs::path("/reels/one/events.json"));
    EXPECT_EQ(a.infoURL(), fs::path("/reels/one/project.json"));
    EXPECT_EQ(a.cameraURL(), fs::path("/reels/one/camera.mov"));
    // sourceSize is built from the info's width and height.
    EXPECT_EQ(a.sourceSize(), QSizeF(1920, 1080));
}

struct InspectCase {
    const char* name;
    std::function<void(const fs::path&)> fill;
    Project::LoadResult::Kind verdict;
};

// This is the encoded text of sampleInfo(), written into folders meant to hold a healthy
// project.json.
const std::string kValidRecord = *sampleInfo().encodeFile();

TEST(ProjectInspect, Verdicts) {
    // raw.mov decides whether the folder is a reel at all: without it the verdict is none, even
    // next to a valid project file. With raw.mov present, a missing, truncated, incomplete or
    // non-file project.json is damaged.
    const InspectCase cases[] = {
        {"empty folder", [](const fs::path&) {}, Project::LoadResult::Kind::none},
        {"project file without raw.mov", [](const fs::path& f) { writeFile(f / "project.json", kValidRecord); },
         Project::LoadResult::Kind::none},
        {"raw.mov without project file", [](const fs::path& f) { writeFile(f / "raw.mov", "movie"); },
         Project::LoadResult::Kind::damaged},
        {"half-written project file",
         [](const fs::path& f) {
             writeFile(f / "raw.mov", "movie");
             writeFile(f / "project.json", kValidRecord.substr(0, kValidRecord.size() / 2));
         },
         Project::LoadResult::Kind::damaged},
        {"project file missing a key",
         [](const fs::path& f) {
             writeFile(f / "raw.mov", "movie");
             writeFile(f / "project.json", R"({"name": "x", "settings": {}})");
         },
         Project::LoadResult::Kind::damaged},
        {"project file is a folder",
         [](const fs::path& f) {
             writeFile(f / "raw.mov", "movie");
             fs::create_directory(f / "project.json");
         },
         Project::LoadResult::Kind::damaged},
        {"healthy reel",
         [](const fs::path& f) {
             writeFile(f / "raw.mov", "movie");
             writeFile(f / "project.json", kValidRecord);
         },
         Project::LoadResult::Kind::ok},
        // Only larger than a project file may be: no damage, and nothing rebuilt over the edits.
        {"project file one byte over the limit",
         [](const fs::path& f) {
             writeFile(f / "raw.mov", "movie");
             writeFile(f / "project.json", kValidRecord);
             // The valid text is extended with zero bytes to one byte past the limit, so only its
             // size can refuse it.
             fs::resize_file(f / "project.json", Project::kFileLimitBytes + 1);
         },
         Project::LoadResult::Kind::tooLarge},
    };
    for (const auto& c : cases) {
        TempDir dir;
        c.fill(dir.path());
        // The folder is listed before inspect and load so that any write, rename or new file they
        // made would show up.
        const auto before = folderContents(dir.path());
        const auto result = Project::inspect(dir.path());
        EXPECT_EQ(result.kind, c.verdict) << c.name;
        // inspect carries a Project only for an ok verdict.
        EXPECT_EQ(result.project.has_value(), c.verdict == Project::LoadResult::Kind::ok) << c.name;
        const auto loaded = Project::load(dir.path());
        EXPECT_EQ(loaded.ok(), c.verdict == Project::LoadResult::Kind::ok) << c.name;
        if (!loaded) {
            // The error says which of the two it is, and why in its cause.
            const LumividCode said = c.verdict == Project::LoadResult::Kind::none       ? LumividCode::notAReel
                                     : c.verdict == Project::LoadResult::Kind::tooLarge ? LumividCode::projectTooLarge
                                                                                         : LumividCode::projectDamaged;
            EXPECT_TRUE(loaded.error().is(said)) << c.name;
            EXPECT_FALSE(loaded.error().cause.empty()) << c.name;
        }
        EXPECT_EQ(folderContents(dir.path()), before) << c.name << ": folder touched";
        EXPECT_FALSE(fs::exists(dir / "project-damaged.json")) << c.name;
    }
}

TEST(ProjectInspect, HealthyReelCarriesItsRecord) {
    TempDir dir;
    writeFile(dir / "raw.mov", "movie");
    writeFile(dir / "project.json", kValidRecord);
    const auto result = Project::inspect(dir.path());
    ASSERT_EQ(result.kind, Project::LoadResult::Kind::ok);
    EXPECT_EQ(result.project->info(), sampleInfo());
    // Projects compare by folder alone, so an ok result with an empty ProjectInfo still equals the
    // one carrying the real record.
    EXPECT_EQ(result, Project::LoadResult::ok(Project(dir.path(), ProjectInfo{})));
    EXPECT_NE(result, Project::LoadResult::damaged());
    EXPECT_EQ(Project::LoadResult::none(), Project::LoadResult::none());
}

struct CameraCase {
    const char* name;
    bool hasCamera;
    bool fileThere;
    bool available;
};

// cameraAvailable needs both the hasCamera flag and an existing camera.mov; either one alone gives
// false.
TEST(ProjectCamera, AvailableOnlyWithFlagAndFile) {
    const CameraCase cases[] = {
        {"flag and file", true, true, true},
        {"flag, file gone", true, false, false},
        {"file, no flag", false, true, false},
        {"neither", false, false, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        if (c.fileThere) writeFile(dir / "camera.mov", "camera");
        ProjectInfo info = sampleInfo();
        info.hasCamera = c.hasCamera;
        EXPECT_EQ(Project(dir.path(), info).cameraAvailable(), c.available) << c.name;
    }
}

// A record past the limit is refused with its size and the limit in one unit, to a tenth; one
// that reads as the limit itself is just over it, never a size it is not; with a point, whatever
// the locale's decimal mark (a comma here, where one can be had).
TEST(ProjectSave, ATooLargeRecordIsToldInOneUnit) {
    const test::CommaLocale comma;
    // At exactly 16 MiB the size fits, since the limit includes itself. Adding kMiB/20 (52428
    // bytes) gives 16.0499 MiB, which rounds to 16.0 and so reads "just over". Adding kMiB/10 + 1
    // (104858 bytes) gives 16.1000004 MiB, which reads "16.1".
    constexpr std::size_t kMiB = 1024 * 1024;
    const struct {
        std::size_t bytes;
        const char* size;  // as the message says it; none for a size that is taken
    } cases[] = {
        {16 * kMiB, nullptr},
        {16 * kMiB + 1, "just over 16.0 MiB"},
        {16 * kMiB + kMiB / 20, "just over 16.0 MiB"},
        {16 * kMiB + kMiB / 10 + 1, "16.1 MiB"},
        {17 * kMiB, "17.0 MiB"},
        {40 * kMiB + kMiB / 2, "40.5 MiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Status fits = Project::checkFileSize(c.bytes);
        // Only the entry with no size text is expected to fit.
        ASSERT_EQ(fits.ok(), c.size == nullptr);
        if (fits) continue;
        EXPECT_TRUE(fits.error().is(LumividCode::projectTooLarge));
        EXPECT_EQ(fits.error().message, std::string("The reel is too large to save: its project file would be ") +
                                            c.size + ", more than the 16.0 MiB Lumivid can open again.");
        // Both sizes are given in MiB; this fails if the decimal unit appears anywhere in the
        // message.
        EXPECT_EQ(fits.error().message.find(" MB"), std::string::npos) << "one unit";
    }
}

TEST(ProjectSave, WritesAndReplacesTheProjectFile) {
    TempDir dir;
    writeFile(dir / "raw.mov", "movie");
    // The second save after editing name and padding must replace the first record, and a fresh
    // load must read the edited info.
    Project project(dir.path(), sampleInfo("First"));
    ASSERT_TRUE(project.save());
    project.info().name = "Second";
    project.info().settings.padding = 0.1;
    ASSERT_TRUE(project.save());
    const auto loaded = Project::load(dir.path());
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded->info(), project.info());
}

// One limit for writing and reading: a save the next open could not read is refused, and says
// the reel is too large.
TEST(ProjectSave, WritesNothingLargerThanItReadsBack) {
    const struct {
        std::uintmax_t size;
        bool written;
    } cases[] = {{Project::kFileLimitBytes, true}, {Project::kFileLimitBytes + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TempDir dir;
        const Project project(dir.path(), sampleInfo());
        ASSERT_TRUE(project.save());
        const std::string before = readFile(project.infoURL());
        // saveEncoded writes the given text as the record, so a run of spaces of the case's length
        // tests the size check alone.
        const Status saved = project.saveEncoded(std::string(c.size, ' '));
        EXPECT_EQ(saved.ok(), c.written);
        if (c.written) continue;
        EXPECT_TRUE(saved.error().is(LumividCode::projectTooLarge));
        EXPECT_NE(saved.error().message.find("too large"), std::string::npos) << saved.error().message;
        EXPECT_EQ(saved.error().message.find("damaged"), std::string::npos);
        // After a refused save, project.json still holds the text of the first save.
        EXPECT_EQ(readFile(project.infoURL()), before);
    }
}

TEST(ProjectSave, FailedSaveLeavesTheOldFileByteForByte) {
    TempDir dir;
    Project project(dir.path(), sampleInfo());
    ASSERT_TRUE(project.save());
    const std::string before = readFile(dir / "project.json");
    // A NaN duration makes encoding fail, so the save stops before project.json is changed.
    project.info().duration = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(project.save().ok());
    EXPECT_EQ(readFile(dir / "project.json"), before);

    // The reel's folder does not exist, so writing fails in the file system rather than in
    // encoding.
    Project elsewhere(dir / "missing-folder", sampleInfo());
    const Status saved = elsewhere.save();
    ASSERT_FALSE(saved.ok());
    // The message names the file; the system's own words say why.
    EXPECT_NE(saved.error().message.find("missing-folder"), std::string::npos) << saved.error().message;
    // The cause is the system's text for ENOENT, because the missing folder makes the write fail
    // with that errno.
    EXPECT_EQ(saved.error().cause, std::strerror(ENOENT));
}

// A umask for the life of the object: the cases below must show that the saved file's bits come
// from the old file, not from the process's umask.
class ScopedUmask {
public:
    // umask returns the previous mask, which the destructor puts back. Copying is deleted so the
    // mask is restored exactly once.
    explicit ScopedUmask(mode_t mask) : old_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t old_;
};

struct SaveInPlaceCase {
    const char* name;
    // Lays out the old project file in `reel`, `elsewhere` being another folder of the user's.
    std::function<void(const fs::path& reel, const fs::path& elsewhere)> arrange;
    // Where the new record lands, from the two folders' common parent; empty when the save fails.
    const char* written;
    // For a failing case, mode is 0 and is not checked.
    mode_t mode;  // the bits the written file has
};

mode_t permissionBits(const fs::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    // The mask keeps the permission bits plus the setuid, setgid and sticky bits, and drops the
    // file-type bits.
    return info.st_mode & 07777;
}

void writeWithMode(const fs::path& file, mode_t mode) {
    // The mode is set with chmod after writing, so the process umask cannot take bits off it.
    writeFile(file, "{}");
    ASSERT_EQ(::chmod(file.c_str(), mode), 0);
}

// The user's own project file is saved again in place: its permissions and its links stay.
TEST(ProjectSave, KeepsTheFilesPermissionsAndLinks) {
    // With umask 022, the 0664 case shows the old file's group-write bit survives a save. A
    // brand-new file gets 0644.
    const ScopedUmask umask(022);
    // The link cases resolve relative and absolute targets and follow a chain to its last file. A
    // dangling link gets its target created. A link into a missing folder, or one that points at
    // itself, makes the save fail.
    const SaveInPlaceCase cases[] = {
        {"a private file stays private", [](const fs::path& r, const fs::path&) { writeWithMode(r / "project.json", 0600); },
         "reel/project.json", 0600},
        {"a shared file stays shared", [](const fs::path& r, const fs::path&) { writeWithMode(r / "project.json", 0644); },
         "reel/project.json", 0644},
        {"bits the umask would take off stay",
         [](const fs::path& r, const fs::path&) { writeWithMode(r / "project.json", 0664); }, "reel/project.json", 0664},
        {"a new file gets the umask's bits", [](const fs::path&, const fs::path&) {}, "reel/project.json", 0644},
        {"a link stays a link and its file gets the record",
         [](const fs::path& r, const fs::path& e) {
             writeWithMode(e / "real.json", 0600);
             fs::create_symlink("../elsewhere/real.json", r / "project.json");
         },
         "elsewhere/real.json", 0600},
        {"a link to a link leads to the file at the end",
         [](const fs::path& r, const fs::path& e) {
             writeWithMode(e / "real.json", 0640);
             fs::create_symlink(e / "real.json", e / "hop.json");
             fs::create_symlink(e / "hop.json", r / "project.json");
         },
         "elsewhere/real.json", 0640},
        {"a link whose file is gone makes it anew",
         [](const fs::path& r, const fs::path& e) { fs::create_symlink(e / "gone.json", r / "project.json"); },
         "elsewhere/gone.json", 0644},
        {"a link into a missing folder fails",
         [](const fs::path& r, const fs::path& e) { fs::create_symlink(e / "missing" / "x.json", r / "project.json"); },
         "", 0},
        {"a link to itself fails",
         [](const fs::path& r, const fs::path&) { fs::create_symlink("project.json", r / "project.json"); }, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path reel = dir / "reel";
        const fs::path elsewhere = dir / "elsewhere";
        fs::create_directories(reel);
        fs::create_directories(elsewhere);
        c.arrange(reel, elsewhere);
        // Whether project.json was a link, and its exact target text, are recorded so the save can
        // be checked to have left the link itself alone.
        const bool wasLink = fs::is_symlink(reel / "project.json");
        const std::string linkBefore = wasLink ? fs::read_symlink(reel / "project.json").string() : "";

        const Project project(reel, sampleInfo("Saved again"));
        const Status saved = project.save();

        // An empty written path marks a case where the save must fail, with an error that names
        // project.json.
        if (*c.written == '\0') {
            ASSERT_FALSE(saved.ok());
            EXPECT_NE(saved.error().describe().find("project.json"), std::string::npos) << saved.error().describe();
        } else {
            ASSERT_TRUE(saved.ok()) << saved.error().describe();
            // The record lands in the file the link leads to, holding exactly what encodeFile
            // gives for the saved info.
            EXPECT_EQ(readFile(dir / c.written), *project.info().encodeFile());
            EXPECT_EQ(permissionBits(dir / c.written), c.mode);
        }
        EXPECT_EQ(fs::is_symlink(reel / "project.json"), wasLink);
        if (wasLink) {
            EXPECT_EQ(fs::read_symlink(reel / "project.json").string(), linkBefore);
        }
        // Whether the save succeeded or failed, no pending file (judged by isPendingFileName) may
        // be left in the reel's folder or the link's target folder.
        for (const fs::path& folder : {reel, elsewhere}) {
            for (const auto& entry : fs::directory_iterator(folder)) {
                EXPECT_FALSE(isPendingFileName(entry.path().filename().string())) << entry.path();
            }
        }
    }
}

TEST(ProjectEvents, UnreadableEventsAreTheEmptyRecord) {
    // nullptr stands for no file at all. The others are empty, cut short, or hold a text inside a
    // row, and each must give the empty record.
    const char* unreadable[] = {nullptr, "", "{", R"({"version": 1, "duration": 2, "cursor": [["x"]], "clicks": []})"};
    for (const char* text : unreadable) {
        TempDir dir;
        if (text) writeFile(dir / "events.json", text);
        const auto events = Project(dir.path(), sampleInfo()).loadEvents();
        EXPECT_EQ(events.version, 1);
        EXPECT_EQ(events.duration, 0);
        EXPECT_TRUE(events.cursor.empty());
        EXPECT_TRUE(events.clicks.empty());
    }
    TempDir dir;
    writeFile(dir / "events.json",
              R"({"version": 1, "duration": 2, "cursor": [[0, 0.1, 0.2]], "clicks": [[1, 0.5, 0.5]]})");
    const auto events = Project(dir.path(), sampleInfo()).loadEvents();
    EXPECT_EQ(events.duration, 2);
    // Each row compares as its list of numbers, so the one click read back is {1, 0.5, 0.5}.
    const std::vector<RecordingEvents::Row> clicks{{1, 0.5, 0.5}};
    EXPECT_EQ(events.clicks, clicks);
}

// A log left out says why, naming the file; none at all (an imported video) and a good one say
// nothing.
TEST(ProjectEvents, ALogThatIsNotUsedSaysWhy) {
    const std::string good = R"({"version": 1, "duration": 2, "cursor": [[0, 0.1, 0.2]], "clicks": [[1, 0.5, 0.5]]})";
    const struct {
        const char* name;
        std::function<void(const fs::path& log)> arrange;
        // For a log that is missing, or good, notUsed is empty.
        const char* why;  // empty: used, or none to use
        std::size_t clicks;
    } cases[] = {
        {"none", [](const fs::path&) {}, "", 0},
        {"a good log", [&](const fs::path& log) { writeFile(log, good); }, "", 1},
        // Its size alone tells: the file is sparse, and never read.
        {"larger than its cap",
         [&](const fs::path& log) {
             writeFile(log, good);
             // Extending to 129 MiB puts the file over the cap, and the added bytes are zeros that
             // are never read.
             fs::resize_file(log, 129ull * 1024 * 1024);
         },
         "events.json is larger than 128 MB", 0},
        {"a folder in its place", [](const fs::path& log) { fs::create_directory(log); },
         "events.json cannot be read (not a regular file)", 0},
        {"damaged", [](const fs::path& log) { writeFile(log, "{\"version\": 1, \"cursor\": ["); },
         "events.json is damaged", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.arrange(dir / "events.json");
        // readEvents returns both the events and notUsed. For every refused log, no clicks are
        // taken from it.
        const Project::EventsRead read = Project(dir.path(), sampleInfo()).readEvents();
        EXPECT_EQ(read.notUsed, c.why);
        EXPECT_EQ(read.events.clicks.size(), c.clicks);
    }
}

}  // namespace
}  // namespace lumivid
