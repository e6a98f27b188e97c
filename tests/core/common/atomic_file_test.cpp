#include "core/common/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::TempDir;
using test::writeFile;

// Names in the folder other than the given ones: a failed write must leave no temporary.
std::vector<std::string> strayEntries(const fs::path& folder, std::initializer_list<std::string> expected) {
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) stray.push_back(name);
    }
    return stray;
}

TEST(AtomicWrite, CreatesAndReplacesTheTarget) {
    TempDir dir;
    const auto target = dir / "project.json";
    ASSERT_TRUE(writeFileAtomically(target, "first").ok());
    EXPECT_EQ(readFile(target), "first");
    ASSERT_TRUE(writeFileAtomically(target, std::string("second\0with nul", 15)).ok());
    EXPECT_EQ(readFile(target), std::string("second\0with nul", 15));
    EXPECT_TRUE(strayEntries(dir.path(), {"project.json"}).empty());
}

TEST(AtomicWrite, FailureToReplaceLeavesTheTargetAndNoTemporary) {
    TempDir dir;
    // A non-empty folder under the target's name cannot be renamed over, even by root.
    const auto target = dir / "project.json";
    fs::create_directory(target);
    writeFile(target / "inside", "kept");
    EXPECT_FALSE(writeFileAtomically(target, "new").ok());
    EXPECT_EQ(readFile(target / "inside"), "kept");
    EXPECT_TRUE(strayEntries(dir.path(), {"project.json"}).empty());
}

TEST(AtomicWrite, MissingFolderFails) {
    TempDir dir;
    EXPECT_FALSE(writeFileAtomically(dir / "absent" / "project.json", "x").ok());
}

// A write that fails half-way (the disk fills up) is simulated with the file-size limit, which
// the kernel enforces on root too.
class FileSizeLimit : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_), 0);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // get EFBIG instead of being killed
        rlimit small = saved_;
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    void TearDown() override {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }

    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(FileSizeLimit, FailedWriteLeavesTheOldFileByteForByte) {
    TempDir dir;
    const auto target = dir / "project.json";
    const std::string old = "{\n  \"name\": \"old\"\n}";
    writeFile(target, old);
    EXPECT_FALSE(writeFileAtomically(target, std::string(64 * 1024, 'x')).ok());
    EXPECT_EQ(readFile(target), old);
    EXPECT_TRUE(strayEntries(dir.path(), {"project.json"}).empty());
}

TEST(PendingFile, DroppedBeforeCommitLeavesNothing) {
    TempDir dir;
    const auto target = dir / "a.json";
    writeFile(target, "old");
    {
        auto pending = PendingFile::create(target, "new");
        ASSERT_TRUE(pending.ok());
        EXPECT_TRUE(fs::exists(pending->path()));
        EXPECT_EQ(pending->path().parent_path(), dir.path());
        EXPECT_EQ(readFile(pending->path()), "new");
    }
    EXPECT_EQ(readFile(target), "old");
    EXPECT_TRUE(strayEntries(dir.path(), {"a.json"}).empty());
}

TEST(PendingFile, CommitReplacesInOneStep) {
    TempDir dir;
    const auto target = dir / "a.json";
    writeFile(target, "old");
    auto pending = PendingFile::create(target, "new");
    ASSERT_TRUE(pending.ok());
    const auto temporary = pending->path();
    ASSERT_TRUE(pending->commit().ok());
    EXPECT_EQ(readFile(target), "new");
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(strayEntries(dir.path(), {"a.json"}).empty());
}

// A reserved temporary is for a writer that fills it itself: empty, hidden, beside the target,
// named with the writer's extension, unique per call, and gone unless committed.
TEST(PendingFile, ReservedForAWriter) {
    TempDir dir;
    const auto target = dir / "demo.mp4";
    writeFile(target, "old render");
    {
        auto first = PendingFile::reserve(target, ".partial.mp4");
        auto second = PendingFile::reserve(target, ".partial.mp4");
        ASSERT_TRUE(first.ok());
        ASSERT_TRUE(second.ok());
        EXPECT_NE(first->path(), second->path());
        EXPECT_EQ(first->path().parent_path(), dir.path());
        EXPECT_TRUE(first->path().filename().string().starts_with("."));
        EXPECT_EQ(first->path().filename().string().substr(first->path().filename().string().size() - 12),
                  ".partial.mp4");
        EXPECT_EQ(fs::file_size(first->path()), 0u);
        writeFile(second->path(), "new render");
        ASSERT_TRUE(second->commit().ok());
    }
    EXPECT_EQ(readFile(target), "new render");
    EXPECT_TRUE(strayEntries(dir.path(), {"demo.mp4"}).empty());
}

// The temporary's name does not grow with the target's: every name the file system takes works.
TEST(PendingFile, AnyLegalTargetNameWorks) {
    TempDir dir;
    for (const std::size_t length : {1u, 200u, 255u}) {
        SCOPED_TRACE(length);
        const auto target = dir / std::string(length, 'n');
        ASSERT_TRUE(writeFileAtomically(target, "whole").ok());
        EXPECT_EQ(readFile(target), "whole");
        auto pending = PendingFile::reserve(target, ".partial.mp4");
        ASSERT_TRUE(pending.ok());
        EXPECT_TRUE(isPendingFileName(pending->path().filename().string()));
        EXPECT_LE(pending->path().filename().string().size(), 48u);
    }
}

TEST(PendingFile, KnowsItsOwnNames) {
    const std::pair<const char*, bool> names[] = {
        {".lumivid-123-0a1b2c3d.tmp", true},
        {".lumivid-4194305-deadbeef.partial.mp4", true},
        {".lumivid-7-00000000.partial.gif", true},
        {".lumivid-123-0a1b2c3d.mp4", false},
        {".lumivid-123-0A1B2C3D.tmp", false},
        {".lumivid--0a1b2c3d.tmp", false},
        {".lumivid-12a-0a1b2c3d.tmp", false},
        {".lumivid-123-0a1b2c3.tmp", false},
        {"lumivid-123-0a1b2c3d.tmp", false},
        {".lumivid-notes.txt", false},
        {".movie.mp4.0A1B2C3D-0000-4000-8000-000000000000.partial.mp4", false},
    };
    for (const auto& [name, ours] : names) EXPECT_EQ(isPendingFileName(name), ours) << name;
}

// A writer killed outright leaves its temporary; the next one in that folder removes it, but
// never a running writer's file (its pid lives, or its lock is held) nor anything not ours.
TEST(PendingFile, StaleTemporariesOfKilledWritersAreRemoved) {
    TempDir dir;
    const auto target = dir / "movie.mp4";
    // A writer that dies holding its temporary, as under SIGKILL.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto pending = PendingFile::reserve(target, ".partial.mp4");
        ::kill(::getpid(), SIGKILL);
        std::_Exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename());
    ASSERT_EQ(left.size(), 1u);
    ASSERT_TRUE(isPendingFileName(left[0]));

    const std::string live = ".lumivid-" + std::to_string(::getpid()) + "-0badf00d.partial.mp4";
    writeFile(dir / live, "a live writer's");
    writeFile(dir / ".lumivid-notes.txt", "the user's");
    writeFile(dir / ".lumivid-4194305-0000000g.tmp", "not ours: g is no hex digit");
    {
        auto pending = PendingFile::reserve(target, ".partial.mp4");
        ASSERT_TRUE(pending.ok());
        EXPECT_FALSE(fs::exists(dir / left[0]));
        EXPECT_TRUE(fs::exists(dir / live));
        EXPECT_TRUE(fs::exists(dir / ".lumivid-notes.txt"));
        EXPECT_TRUE(fs::exists(dir / ".lumivid-4194305-0000000g.tmp"));
    }
    // A dead pid whose file is still locked (a writer in another pid namespace) is kept.
    const auto foreign = dir / ".lumivid-4194305-abcdef01.tmp";
    writeFile(foreign, "locked elsewhere");
    const int fd = ::open(foreign.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // The sweep opens the file afresh, and a lock on another open file keeps it out.
    EXPECT_EQ(removeStalePendingFiles(dir.path()), 0);
    EXPECT_TRUE(fs::exists(foreign));
    ::close(fd);
    EXPECT_EQ(removeStalePendingFiles(dir.path()), 1);
    EXPECT_FALSE(fs::exists(foreign));
}

// The real commit steps, each one written down before it runs; `failFlush` makes the file's
// flush fail as a disk that cannot write back would.
struct WatchedSteps {
    std::vector<std::string> log;
    int failFlush = 0;

    CommitSteps steps() {
        const CommitSteps& real = CommitSteps::system();
        return {[this, &real](const fs::path& file) {
                    log.push_back("flush " + file.filename().string());
                    return failFlush != 0 ? failFlush : real.flushFile(file);
                },
                [this, &real](const fs::path& from, const fs::path& to) {
                    log.push_back("rename " + from.filename().string() + " to " + to.filename().string());
                    return real.rename(from, to);
                },
                [this, &real](const fs::path& folder) {
                    log.push_back("flush folder " + folder.filename().string());
                    return real.flushFolder(folder);
                }};
    }
};

// Both kinds of pending file: one filled by us, one filled by a writer of its own (an encoder,
// which flushes nothing).
struct PendingKind {
    const char* name;
    std::function<Result<PendingFile>(const fs::path& target)> make;
};

std::vector<PendingKind> pendingKinds() {
    return {{"created", [](const fs::path& target) { return PendingFile::create(target, "new render"); }},
            {"reserved", [](const fs::path& target) {
                 auto pending = PendingFile::reserve(target, ".partial.mp4");
                 if (pending) writeFile(pending->path(), "new render");
                 return pending;
             }}};
}

// A power cut may come between any two steps. The new data must be on the disk before the
// rename can be, or the target could come back empty; the folder's flush makes the rename last.
TEST(PendingFileCommit, FlushesTheDataBeforeTheRename) {
    for (const auto& kind : pendingKinds()) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const auto target = dir / "demo.mp4";
        writeFile(target, "old render");
        auto pending = kind.make(target);
        ASSERT_TRUE(pending.ok());
        const std::string temporary = pending->path().filename().string();
        WatchedSteps watched;
        ASSERT_TRUE(pending->commit(watched.steps()).ok());
        EXPECT_EQ(watched.log, (std::vector<std::string>{"flush " + temporary, "rename " + temporary + " to demo.mp4",
                                                         "flush folder " + dir.path().filename().string()}));
        EXPECT_EQ(readFile(target), "new render");
    }
}

TEST(PendingFileCommit, AFailedFlushLeavesTheTargetAndNoTemporary) {
    for (const auto& kind : pendingKinds()) {
        SCOPED_TRACE(kind.name);
        TempDir dir;
        const auto target = dir / "demo.mp4";
        writeFile(target, "old render");
        {
            auto pending = kind.make(target);
            ASSERT_TRUE(pending.ok());
            WatchedSteps watched;
            watched.failFlush = EIO;
            const Status committed = pending->commit(watched.steps());
            ASSERT_FALSE(committed.ok());
            EXPECT_EQ(committed.error().code, EIO);
            EXPECT_EQ(watched.log, std::vector<std::string>{"flush " + pending->path().filename().string()})
                << "nothing is renamed after a failed flush";
            EXPECT_EQ(readFile(target), "old render");
        }
        EXPECT_TRUE(strayEntries(dir.path(), {"demo.mp4"}).empty());
    }
}

// A name is taken in one step or not at all: whatever is there (a file, a link to nothing, a
// folder) stays, and so does the file that would have gone there. The fallback for file systems
// without the no-replace rename keeps the same promise.
TEST(MoveWithoutReplacing, TakesOnlyAFreeName) {
    const struct {
        const char* way;
        int (*move)(const fs::path&, const fs::path&);
    } ways[] = {{"no-replace rename", moveWithoutReplacing}, {"link and unlink", linkWithoutReplacing}};
    const struct {
        const char* what;
        std::function<void(const fs::path& to)> there;
        int result;
    } cases[] = {
        {"a free name", [](const fs::path&) {}, 0},
        {"a file there", [](const fs::path& to) { writeFile(to, "kept"); }, EEXIST},
        {"a link to nothing there", [](const fs::path& to) { fs::create_symlink("nowhere", to); }, EEXIST},
        {"a folder there", [](const fs::path& to) { fs::create_directory(to); }, EEXIST},
    };
    for (const auto& way : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.way) + ", " + c.what);
            TempDir dir;
            const auto from = dir / ".lumivid-1-0badf00d.partial.mp4";
            const auto to = dir / "Demo.mp4";
            writeFile(from, "new render");
            c.there(to);
            const auto before = fs::symlink_status(to).type();
            EXPECT_EQ(way.move(from, to), c.result);
            if (c.result == 0) {
                EXPECT_EQ(readFile(to), "new render");
                EXPECT_TRUE(strayEntries(dir.path(), {"Demo.mp4"}).empty());
            } else {
                EXPECT_EQ(readFile(from), "new render");
                EXPECT_EQ(fs::symlink_status(to).type(), before);
                if (before == fs::file_type::regular) {
                    EXPECT_EQ(readFile(to), "kept");
                }
            }
        }
    }
}

// The project file of a reel is written into the folder held since it was read, wherever that
// folder is now: renamed, with another folder put at its old name, the other folder's file stays
// byte for byte. A folder deleted meanwhile is said so (ENOENT) and nothing lands anywhere.
TEST(AtomicWriteInAHeldFolder, FollowsTheFolderNotItsName) {
    const struct {
        const char* what;
        std::function<void(const fs::path& root)> meanwhile;
        const char* written;  // where the new file is, relative to the root; none: it failed
        const char* other = "other";  // where the other reel's folder is then
    } cases[] = {
        {"left where it was", [](const fs::path&) {}, "reel/project.json"},
        {"renamed, another put at its name",
         [](const fs::path& root) {
             fs::rename(root / "reel", root / "renamed");
             fs::rename(root / "other", root / "reel");
         },
         "renamed/project.json", "reel"},
        {"moved into another folder",
         [](const fs::path& root) {
             fs::create_directory(root / "archive");
             fs::rename(root / "reel", root / "archive" / "reel");
         },
         "archive/reel/project.json"},
        {"deleted", [](const fs::path& root) { fs::remove_all(root / "reel"); }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        fs::create_directory(root / "reel");
        fs::create_directory(root / "other");
        writeFile(root / "reel" / "project.json", "old");
        writeFile(root / "other" / "project.json", "the other reel's");
        const int folder = ::open((root / "reel").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        c.meanwhile(root.path());
        const Status written = writeFileAtomicallyAt(folder, "project.json", "new");
        ::close(folder);
        if (c.written == nullptr) {
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error().code, ENOENT);
        } else {
            ASSERT_TRUE(written.ok()) << written.error().describe();
            EXPECT_EQ(readFile(root / c.written), "new");
            EXPECT_TRUE(strayEntries(root / fs::path(c.written).parent_path(), {"project.json"}).empty());
        }
        EXPECT_EQ(readFile(root / c.other / "project.json"), "the other reel's");
    }
}

TEST(ReadWholeFile, ReadsRegularFilesOnly) {
    TempDir dir;
    const std::string bytes("a\0b\nc", 5);
    writeFile(dir / "file", bytes);
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

    const auto read = readWholeFile(dir / "file");
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, bytes);
    EXPECT_FALSE(readWholeFile(dir / "missing").ok());
    EXPECT_FALSE(readWholeFile(dir / "folder").ok());
    EXPECT_FALSE(readWholeFile(dir / "fifo").ok());  // and returns rather than waiting for a writer
    EXPECT_FALSE(readWholeFile(dir / "file", 4).ok());
    EXPECT_TRUE(readWholeFile(dir / "file", 5).ok());
}

}  // namespace
}  // namespace lumivid
