#include "core/model/recovery_copies.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "core/model/project_info.h"
#include "reel_folder.h"

namespace lumivid {
namespace {

using namespace std::chrono_literals;
using Beside = RecoveryCopies::Beside;

// When the reel of these tests was recorded.
const std::chrono::system_clock::time_point kRecorded =
    std::chrono::sys_days{std::chrono::December / 14 / 2026} + 10h + 20min;

// A record whose settings are away from the defaults, as an editor's unsaved edits are.
ProjectInfo editedRecord() {
    ProjectInfo info;
    info.name = "Onboarding";
    info.created = kRecorded;
    info.duration = 12.345;
    info.width = 1920;
    info.height = 1080;
    info.settings.aspect = AspectRatio::square;
    info.settings.padding = 0.12;
    info.settings.trimStart = 1.5;
    return info;
}

std::string editedBytes() { return *editedRecord().encodeFile(); }

// editedRecord() with its padding at `padding`, to tell copies apart.
std::string bytesWithPadding(double padding, const ProjectInfo& record = editedRecord()) {
    ProjectInfo info = record;
    info.settings.padding = padding;
    return *info.encodeFile();
}

// The reel of editedRecord() in `folder`.
Project reelIn(const fs::path& folder) { return Project(folder, editedRecord()); }

// A reel recorded another time, at `folder`.
Project anotherReelIn(const fs::path& folder, std::chrono::hours later = 1h) {
    ProjectInfo info = editedRecord();
    info.created += later;
    return Project(folder, info);
}

// Copies kept in one folder alone.
RecoveryCopies copiesIn(const fs::path& folder) { return RecoveryCopies({folder}, Beside::never); }

// The name the previous version gave a reel's copy: FNV-1a of its folder's full path.
std::string folderNamed(const fs::path& reelFolder) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : fs::weakly_canonical(reelFolder).string()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.json", static_cast<unsigned long long>(hash));
    return name;
}

// A copy as the previous version left it in `folder` for the reel in `reelFolder`.
fs::path leaveFolderNamedCopy(const fs::path& folder, const fs::path& reelFolder, const std::string& bytes) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path file = folder / folderNamed(reelFolder);
    writeFile(file, bytes);
    return file;
}

double paddingOf(const std::string& bytes) { return ProjectInfo::decodeFile(bytes)->settings.padding; }

TEST(RecoveryCopies, WrittenFoundAndDiscardedByReel) {
    TempDir dir;
    const RecoveryCopies copies = copiesIn(dir / "cache" / "recovery");
    const Project reel = reelIn(dir / "reels" / "a");
    fs::create_directories(reel.folder());
    EXPECT_FALSE(copies.find(reel).has_value());

    ASSERT_TRUE(copies.write(reel, bytesWithPadding(0.3)).ok());
    ASSERT_TRUE(copies.write(reel, editedBytes()).ok());
    const auto copy = copies.find(reel);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->bytes, editedBytes());
    EXPECT_EQ(copy->file, copies.fileFor(reel));
    EXPECT_LT(std::chrono::abs(copy->written - std::chrono::system_clock::now()), 10s);
    EXPECT_FALSE(copies.find(anotherReelIn(dir / "reels" / "b")).has_value()) << "another reel has no copy";

    copies.discard(reel);
    EXPECT_FALSE(copies.find(reel).has_value());
    copies.discard(reel);  // nothing left to remove
    EXPECT_TRUE(fs::is_empty(copies.folders().front())) << "no temporary and no copy left";
}

TEST(RecoveryCopies, TheFolderIsMadePrivateAndNamesStayPlain) {
    TempDir dir;
    const RecoveryCopies copies = copiesIn(dir / "cache" / "recovery");
    const std::string strange = "a reel\nwith “quotes”, " + std::string(300, 'x');
    const Project reel = reelIn(dir / strange);
    const auto kept = copies.write(reel, "bytes");
    ASSERT_TRUE(kept.ok());
    struct stat info {};
    ASSERT_EQ(::stat(copies.folders().front().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const fs::path file = copies.fileFor(reel);
    EXPECT_EQ(kept->file, file);
    EXPECT_EQ(file.parent_path(), copies.folders().front());
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("reel-[0-9a-f]{16}\\.json"))) << file.filename();
    EXPECT_EQ(readFile(file), "bytes");
}

TEST(RecoveryCopies, AFolderThatCannotBeMadeFailsTheWrite) {
    TempDir dir;
    writeFile(dir / "cache", "a file where the folder should be");
    const RecoveryCopies copies = copiesIn(dir / "cache" / "recovery");
    const auto kept = copies.write(reelIn(dir / "reel"), editedBytes());
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.error().code, ENOTDIR);
    EXPECT_NE(kept.error().cause.find((dir / "cache" / "recovery").string()), std::string::npos)
        << kept.error().describe();
}

TEST(RecoveryCopies, EditsAreTheCopysSettings) {
    TempDir dir;
    const RecoveryCopies copies = copiesIn(dir / "recovery");
    const Project reel = reelIn(dir / "reel");
    ASSERT_TRUE(copies.write(reel, editedBytes()).ok());
    const auto edits = copies.edits(reel);
    ASSERT_TRUE(edits.has_value());
    EXPECT_EQ(edits->settings, editedRecord().settings);
    EXPECT_TRUE(copies.find(reel).has_value()) << "reading the edits keeps the copy";
}

// A copy says why it was kept, and the mark leaves the record's other keys and settings alone:
// a copy without one was kept because its save failed.
TEST(RecoveryCopies, ACopyTellsWhyItWasKept) {
    const struct {
        const char* name;
        std::string otherKeys;  // top-level keys of a later version already in the record
        std::optional<RecoveryCopies::Cause> marked;
        RecoveryCopies::Cause read;
    } cases[] = {
        {"unmarked", "", std::nullopt, RecoveryCopies::Cause::saveFailed},
        {"a failed save", "", RecoveryCopies::Cause::saveFailed, RecoveryCopies::Cause::saveFailed},
        {"another program's change", "", RecoveryCopies::Cause::outsideChange, RecoveryCopies::Cause::outsideChange},
        {"another program's change, beside later keys", R"({"later":[1,2]})", RecoveryCopies::Cause::outsideChange,
         RecoveryCopies::Cause::outsideChange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RecoveryCopies copies = copiesIn(dir / "recovery");
        const Project reel = reelIn(dir / "reel");
        ProjectInfo kept = editedRecord();
        kept.unknownKeys = c.otherKeys;
        if (c.marked) RecoveryCopies::markCause(kept, *c.marked);
        ASSERT_TRUE(copies.write(reel, *kept.encodeFile()).ok());
        const auto edits = copies.edits(reel);
        ASSERT_TRUE(edits.has_value());
        EXPECT_EQ(edits->cause, c.read);
        EXPECT_EQ(edits->settings, editedRecord().settings);
        // The mark taken off again gives the record as it was.
        RecoveryCopies::markCause(kept, RecoveryCopies::Cause::saveFailed);
        EXPECT_EQ(kept.unknownKeys, c.otherKeys);
    }
}

// A copy nobody can read would be offered for ever: it goes as soon as it is found, in a folder
// of copies or beside the reel.
TEST(RecoveryCopies, AGarbledCopyIsDiscarded) {
    const std::string whole = editedBytes();
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "\x89PNG\r\n\x1a\n"},
        {"cut short", whole.substr(0, whole.size() / 2)},
        {"JSON of another kind", "[1, 2, 3]"},
    };
    for (const Beside beside : {Beside::never, Beside::allowed}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (beside == Beside::allowed ? ", beside the reel" : ", in a folder"));
            TempDir dir;
            const RecoveryCopies copies(
                beside == Beside::never ? std::vector<fs::path>{dir / "recovery"} : std::vector<fs::path>{}, beside);
            const Project reel = reelIn(dir / "reel");
            fs::create_directories(reel.folder());
            const auto kept = copies.write(reel, c.bytes);
            ASSERT_TRUE(kept.ok());
            EXPECT_FALSE(copies.edits(reel).has_value());
            EXPECT_FALSE(fs::exists(kept->file));
        }
    }
    TempDir dir;
    const RecoveryCopies copies = copiesIn(dir / "recovery");
    fs::create_directories(copies.fileFor(reelIn(dir / "reel")));  // not even a file
    EXPECT_FALSE(copies.edits(reelIn(dir / "reel")).has_value());
}

// A copy is its reel's by the recording's own facts, not by the folder it is in: a renamed or
// moved reel keeps it, another reel put at the same path is not offered it, and the copy of
// that other reel stays for it. Copies the previous version named by the folder's path are
// still read, with the same check. known() answers the same from memory.
TEST(RecoveryCopies, ACopyIsOfferedToItsReelAlone) {
    enum class Left { named, byFolder };
    using Change = std::function<void(ProjectInfo&)>;
    const struct {
        const char* name;
        Left left;
        const char* opened;  // the opened reel's folder, under the test's folder
        Change change;       // of the opened reel's record
        bool offered;
    } cases[] = {
        {"the same reel", Left::named, "reels/a", nullptr, true},
        {"the reel and its folder renamed", Left::named, "reels/renamed",
         [](ProjectInfo& info) { info.name = "Renamed"; }, true},
        {"the reel moved to another day", Left::named, "other day/a", nullptr, true},
        {"the reel as its file has it, to the second", Left::named, "reels/a",
         [](ProjectInfo& info) { info.created += 999ms; }, true},
        {"another reel at the same path, made a second later", Left::named, "reels/a",
         [](ProjectInfo& info) { info.created += 1s; }, false},
        {"another reel at the same path, of another length", Left::named, "reels/a",
         [](ProjectInfo& info) { info.duration += 0.5; }, false},
        {"another reel at the same path, of another size", Left::named, "reels/a",
         [](ProjectInfo& info) { info.width = 1280; }, false},
        {"a copy named by the folder", Left::byFolder, "reels/a", nullptr, true},
        {"a copy named by the folder, spelt with a slash", Left::byFolder, "reels/a/", nullptr, true},
        {"a copy named by the folder, spelt through another", Left::byFolder, "reels/b/../a", nullptr, true},
        {"a copy named by the folder, another reel there now", Left::byFolder, "reels/a",
         [](ProjectInfo& info) { info.created += 1s; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Project written = reelIn(dir / "reels" / "a");
        fs::create_directories(written.folder());
        fs::create_directories(dir / "reels" / "b");
        fs::create_directories(dir / c.opened);
        if (c.left == Left::named) {
            ASSERT_TRUE(copiesIn(dir / "recovery").write(written, editedBytes()).ok());
        } else {
            leaveFolderNamedCopy(dir / "recovery", written.folder(), editedBytes());
        }
        ProjectInfo opened = editedRecord();
        opened.settings = ProjectSettings{};  // as saved: the copy's edits were not
        if (c.change) c.change(opened);
        const Project reel(dir / c.opened, opened);

        // The next start: a new object, the folder listed once.
        const RecoveryCopies copies = copiesIn(dir / "recovery");
        copies.list();
        EXPECT_EQ(copies.known(reel), std::optional(c.offered));
        const auto edits = copies.edits(reel);
        ASSERT_EQ(edits.has_value(), c.offered);
        if (edits) {
            EXPECT_EQ(edits->settings, editedRecord().settings);
        } else {
            EXPECT_FALSE(fs::is_empty(dir / "recovery")) << "another reel's copy stays";
        }
    }
}

// The edits go to the first place that takes them: the cache folder, the runtime folder (a
// folder of the user's own, not a link), then beside the reel. When none does, the error names
// every place's failure. Wherever the copy went, the next start offers it, and discarding it
// leaves none.
TEST(RecoveryCopies, EveryPlaceIsTriedBeforeTheEditsAreLost) {
    enum class Place { cache, runtime, beside, none };
    const struct {
        const char* name;
        bool cacheBlocked;
        bool runtimeBlocked;
        bool runtimeLinked;
        bool besideBlocked;
        Place keptIn;
    } cases[] = {
        {"every place takes it", false, false, false, false, Place::cache},
        {"the cache cannot", true, false, false, false, Place::runtime},
        {"the cache cannot, the runtime folder is a link", true, false, true, false, Place::beside},
        {"neither folder can", true, true, false, false, Place::beside},
        {"no place can", true, true, false, true, Place::none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A folder under a file can never be made, even by root.
        writeFile(dir / "file", "");
        const fs::path cache = c.cacheBlocked ? dir / "file" / "recovery" : dir / "cache" / "recovery";
        const fs::path runtime = c.runtimeBlocked ? dir / "file" / "run" : dir / "run" / "lumivid-recovery";
        fs::create_directories(dir / "run");
        fs::create_directories(dir / "elsewhere");
        if (c.runtimeLinked) fs::create_directory_symlink(dir / "elsewhere", runtime);
        const Project reel = reelIn(c.besideBlocked ? dir / "file" / "reel" : dir / "reels" / "a");
        if (!c.besideBlocked) fs::create_directories(reel.folder());
        const RecoveryCopies copies({cache, runtime}, Beside::allowed);

        const auto kept = copies.write(reel, editedBytes());
        if (c.keptIn == Place::none) {
            ASSERT_FALSE(kept.ok());
            EXPECT_EQ(kept.error().message, "Your edits couldn’t be kept for the next open.");
            for (const fs::path& place : {cache, runtime, reel.folder()}) {
                EXPECT_NE(kept.error().cause.find(place.string()), std::string::npos) << kept.error().cause;
            }
            continue;
        }
        ASSERT_TRUE(kept.ok()) << kept.error().describe();
        const fs::path expected = c.keptIn == Place::cache     ? cache / copies.fileFor(reel).filename()
                                  : c.keptIn == Place::runtime ? runtime / copies.fileFor(reel).filename()
                                                               : RecoveryCopies::besideFile(reel.folder());
        EXPECT_EQ(kept->file, expected);
        EXPECT_EQ(kept->passedOver.size(), std::size_t(c.keptIn));
        EXPECT_TRUE(fs::is_empty(dir / "elsewhere")) << "nothing through a link";
        if (c.keptIn == Place::runtime) {
            struct stat info {};
            ASSERT_EQ(::lstat(runtime.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }

        const RecoveryCopies nextStart({cache, runtime}, Beside::allowed);
        nextStart.list();
        nextStart.findBeside({reel});  // as the library's scan does
        EXPECT_EQ(nextStart.known(reel), std::optional(true));
        const auto edits = nextStart.edits(reel);
        ASSERT_TRUE(edits.has_value());
        EXPECT_EQ(edits->settings, editedRecord().settings);

        nextStart.discard(reel);
        EXPECT_FALSE(fs::exists(expected));
        EXPECT_FALSE(nextStart.find(reel).has_value());
        EXPECT_EQ(nextStart.known(reel), std::optional(false));
    }
}

// Copies of a reel in several places (a close whose cache was full, an earlier one whose was
// not, a copy of the previous version): the newest that is the reel's is offered, and once a
// save works none of them may offer older edits again.
TEST(RecoveryCopies, TheNewestCopyIsOfferedAndDiscardClearsEveryPlace) {
    enum class Place { cache, runtime, beside, besideOfAnother, cacheByFolder };
    struct Planted {
        Place place;
        double padding;
    };
    const struct {
        const char* name;
        std::vector<Planted> oldestFirst;
        double offered;
    } cases[] = {
        {"the cache's is the newest", {{Place::runtime, 0.2}, {Place::beside, 0.3}, {Place::cache, 0.1}}, 0.1},
        {"the runtime folder's is the newest", {{Place::cache, 0.1}, {Place::beside, 0.3}, {Place::runtime, 0.2}}, 0.2},
        {"the one beside the reel is the newest",
         {{Place::cache, 0.1}, {Place::runtime, 0.2}, {Place::beside, 0.3}},
         0.3},
        {"the previous version's is the newest", {{Place::runtime, 0.2}, {Place::cacheByFolder, 0.4}}, 0.4},
        {"another reel's beside it is newer",
         {{Place::cache, 0.1}, {Place::runtime, 0.2}, {Place::besideOfAnother, 0.3}},
         0.2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path cache = dir / "cache";
        const fs::path runtime = dir / "runtime";
        const Project reel = reelIn(dir / "reels" / "a");
        fs::create_directories(reel.folder());
        const RecoveryCopies besideOnly({}, Beside::allowed);
        auto when = std::chrono::file_clock::now() - 1h;
        bool anotherBeside = false;
        for (const Planted& planted : c.oldestFirst) {
            fs::path file;
            switch (planted.place) {
                case Place::cache: file = copiesIn(cache).write(reel, bytesWithPadding(planted.padding))->file; break;
                case Place::runtime:
                    file = copiesIn(runtime).write(reel, bytesWithPadding(planted.padding))->file;
                    break;
                case Place::beside: file = besideOnly.write(reel, bytesWithPadding(planted.padding))->file; break;
                case Place::besideOfAnother:
                    anotherBeside = true;
                    file =
                        besideOnly.write(reel, bytesWithPadding(planted.padding, anotherReelIn(reel.folder()).info()))
                            ->file;
                    break;
                case Place::cacheByFolder:
                    file = leaveFolderNamedCopy(cache, reel.folder(), bytesWithPadding(planted.padding));
                    break;
            }
            fs::last_write_time(file, when);
            when += 1min;
        }
        const RecoveryCopies copies({cache, runtime}, Beside::allowed);
        const auto copy = copies.find(reel);
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(paddingOf(copy->bytes), c.offered);
        const auto edits = copies.edits(reel);
        ASSERT_TRUE(edits.has_value());
        EXPECT_EQ(edits->settings.padding, c.offered);

        copies.discard(reel);
        EXPECT_FALSE(copies.find(reel).has_value());
        EXPECT_FALSE(copies.edits(reel).has_value());
        EXPECT_TRUE(fs::is_empty(cache)) << "no copy and no temporary left";
        EXPECT_TRUE(!fs::exists(runtime) || fs::is_empty(runtime));
        EXPECT_EQ(fs::exists(RecoveryCopies::besideFile(reel.folder())), anotherBeside) << "another reel's stays";
    }
}

// What the user is told when no place took the edits: the most telling failure in plain words,
// the system's number kept, and every place's failure in the cause for the log.
TEST(RecoveryCopies, AWriteNoPlaceTookSaysTheMostTellingCause) {
    const struct {
        const char* name;
        std::vector<int> failures;  // one a place
        int code;
        const char* message;
    } cases[] = {
        {"a full disk",
         {ENOSPC, ENOSPC, ENOSPC},
         ENOSPC,
         "The disk is full, so your edits couldn’t be kept for the next open."},
        {"over the quota",
         {ENOTDIR, EDQUOT},
         EDQUOT,
         "The disk is full, so your edits couldn’t be kept for the next open."},
        {"read-only",
         {ENOTDIR, EROFS, ENOENT},
         EROFS,
         "Lumivid’s folders are read-only, so your edits couldn’t be kept for the next open."},
        {"not allowed",
         {EACCES},
         EACCES,
         "Lumivid’s folders are read-only, so your edits couldn’t be kept for the next open."},
        {"a full disk before a read-only place",
         {EROFS, ENOTDIR, ENOSPC},
         ENOSPC,
         "The disk is full, so your edits couldn’t be kept for the next open."},
        {"anything else: the first", {ENOTDIR, ENOENT}, ENOTDIR, "Your edits couldn’t be kept for the next open."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RecoveryCopies::Failure> failures;
        for (const int number : c.failures) {
            failures.push_back(
                {"/place/" + std::to_string(failures.size()),
                 Error::fromLibrary(ErrorDomain::fileSystem, number, "Cannot write", std::strerror(number))});
        }
        const Error error = RecoveryCopies::notKept(failures);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.message, c.message);
        for (const auto& failure : failures) {
            EXPECT_NE(error.cause.find(failure.place.string() + ": " + failure.why.describe()), std::string::npos)
                << error.cause;
        }
    }
}

// The runtime folder is XDG_RUNTIME_DIR's; without a usable one the copies do without it.
TEST(RecoveryCopies, TheUsersPlacesAreTheCacheThenTheRuntimeFolder) {
    const char* before = std::getenv("XDG_RUNTIME_DIR");
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    const struct {
        const char* name;
        const char* value;  // null: unset
        std::vector<fs::path> folders;
    } cases[] = {
        {"set", "/run/user/1000", {"/cache/recovery", "/run/user/1000/lumivid-recovery"}},
        {"unset", nullptr, {"/cache/recovery"}},
        {"empty", "", {"/cache/recovery"}},
        {"not a full path", "run/user", {"/cache/recovery"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.value) {
            ::setenv("XDG_RUNTIME_DIR", c.value, 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        EXPECT_EQ(RecoveryCopies::forUser("/cache/recovery").folders(), c.folders);
    }
    if (saved) {
        ::setenv("XDG_RUNTIME_DIR", saved->c_str(), 1);
    } else {
        ::unsetenv("XDG_RUNTIME_DIR");
    }
}

// Opening a reel asks memory, not the disk, whether it has a copy: the folders are listed once,
// the library's scan tells of copies beside reels, and the writes and discards made through the
// object or any copy of it keep the answer true.
TEST(RecoveryCopies, KnownFollowsTheListingAndEveryChangeAfterIt) {
    enum class Before { nothing, copy, copyBeside, copyByFolder, copyByFolderOfAnother };
    using Change = std::function<void(const RecoveryCopies&, const Project& reel)>;
    const struct {
        const char* name;
        Before before;
        Change after;
        bool known;
    } cases[] = {
        {"a copy before the listing", Before::copy, nullptr, true},
        {"no copy, not even the folder", Before::nothing, nullptr, false},
        {"written afterwards through a copy of the object", Before::nothing,
         [](const RecoveryCopies& copies, const Project& reel) {
             ASSERT_TRUE(RecoveryCopies(copies).write(reel, editedBytes()).ok());
         },
         true},
        {"discarded afterwards", Before::copy,
         [](const RecoveryCopies& copies, const Project& reel) { copies.discard(reel); }, false},
        {"found garbled afterwards", Before::copy,
         [](const RecoveryCopies& copies, const Project& reel) {
             writeFile(copies.fileFor(reel), "{");
             EXPECT_FALSE(copies.edits(reel).has_value());
         },
         false},
        {"a copy beside the reel, not scanned yet", Before::copyBeside, nullptr, false},
        {"a copy beside the reel, told by the scan", Before::copyBeside,
         [](const RecoveryCopies& copies, const Project& reel) { copies.findBeside({reel}); }, true},
        {"a copy named by the folder", Before::copyByFolder, nullptr, true},
        {"a copy named by the folder, of the reel there before", Before::copyByFolderOfAnother, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RecoveryCopies copies({dir / "recovery"}, Beside::allowed);
        const Project reel = reelIn(dir / "reel");
        fs::create_directories(reel.folder());
        switch (c.before) {
            case Before::nothing: break;
            case Before::copy: ASSERT_TRUE(copies.write(reel, editedBytes()).ok()); break;
            case Before::copyBeside: writeFile(RecoveryCopies::besideFile(reel.folder()), editedBytes()); break;
            case Before::copyByFolder: leaveFolderNamedCopy(dir / "recovery", reel.folder(), editedBytes()); break;
            case Before::copyByFolderOfAnother:
                leaveFolderNamedCopy(dir / "recovery", reel.folder(),
                                     *anotherReelIn(reel.folder()).info().encodeFile());
                break;
        }
        EXPECT_EQ(copies.known(reel), std::nullopt) << "nothing is known before the listing";
        copies.list();
        if (c.after) c.after(copies, reel);
        EXPECT_EQ(copies.known(reel), std::optional(c.known));
        EXPECT_EQ(copies.known(anotherReelIn(dir / "another reel", 2h)), std::optional(false));
    }
}

}  // namespace
}  // namespace lumivid
