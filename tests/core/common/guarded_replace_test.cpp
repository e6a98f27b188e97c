#include "core/common/guarded_replace.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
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
using Kind = GuardedReplace::Kind;

constexpr std::uintmax_t kLimit = 1024 * 1024;

// The folder's names other than `kept`: every outcome must leave no temporary.
std::vector<std::string> namesBesides(const fs::path& folder, std::initializer_list<std::string> kept) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto name = entry.path().filename().string();
        if (std::find(kept.begin(), kept.end(), name) == kept.end()) others.push_back(name);
    }
    return others;
}

ino_t inodeAt(const fs::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Another program's moves, made in the last moment before the new file goes in.
void makeTheirs(const fs::path& target) {
    writeFile(target, "theirs");
    ::chmod(target.c_str(), 0640);
}
void renameTheirsOver(const fs::path& target) {
    const fs::path other = target.parent_path() / "theirs.json";
    makeTheirs(other);
    fs::rename(other, target);
}
// A program opening the file to write: the kernel holds it while we hold the file (and a
// non-blocking open gives up at once, as if the program were still waiting).
void openToWrite(const fs::path& target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
}
void rewriteInPlace(const fs::path& target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd >= 0) {
        (void)!::write(fd, "theirs", 6);
        ::close(fd);
    }
}

struct OutcomeCase {
    const char* name;
    std::optional<std::string> before;  // the file's bytes; none: no file
    bool throughLink = false;           // project.json is a link to real.json
    bool openForWriting = false;        // open for writing throughout (the kernel counts ours too)
    bool asOtherUser = false;           // the file is another user's (no lease for us)
    void (*meanwhile)(const fs::path& target) = nullptr;
    Kind kind = Kind::replaced;
    std::string after;
};

// What each outcome leaves. `expected` accepts "ours" only; the new bytes are "mine".
TEST(GuardedReplace, ReplacesOnlyTheFileItWasToldAbout) {
    const OutcomeCase cases[] = {
        {"unchanged", "ours", false, false, false, nullptr, Kind::replaced, "mine"},
        {"through a link", "ours", true, false, false, nullptr, Kind::replaced, "mine"},
        {"changed before", "theirs", false, false, false, nullptr, Kind::changed, "theirs"},
        {"open for writing", "ours", false, true, false, nullptr, Kind::busy, "ours"},
        {"missing", std::nullopt, false, false, false, nullptr, Kind::replaced, "mine"},
        {"made meanwhile", std::nullopt, false, false, false, makeTheirs, Kind::changed, "theirs"},
        {"renamed over meanwhile", "ours", false, false, false, renameTheirsOver, Kind::changed, "theirs"},
        {"deleted meanwhile", "ours", false, false, false, [](const fs::path& t) { fs::remove(t); }, Kind::replaced,
         "mine"},
        {"opened to write meanwhile", "ours", false, false, false, openToWrite, Kind::busy, "ours"},
        {"another user's, unchanged", "ours", false, false, true, nullptr, Kind::replaced, "mine"},
        {"another user's, rewritten meanwhile", "ours", false, false, true, rewriteInPlace, Kind::changed, "theirs"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        // Leases are refused on another user's file; only root can make one to try it on.
        if (row.asOtherUser && ::geteuid() != 0) continue;
        TempDir dir;
        const auto target = dir / "project.json";
        const auto file = row.throughLink ? dir / "real.json" : target;
        if (row.throughLink) fs::create_symlink("real.json", target);
        if (row.before) {
            writeFile(file, *row.before);
            ASSERT_EQ(::chmod(file.c_str(), row.asOtherUser ? 0666 : 0640), 0);
        }
        const int writer = row.openForWriting ? ::open(file.c_str(), O_WRONLY | O_CLOEXEC) : -1;
        bool once = false;
        const auto call = [&] {
            return replaceIfUnchanged(
                target, "mine", [](std::string_view current) { return current == "ours"; }, kLimit,
                [&] {
                    if (row.meanwhile && !std::exchange(once, true)) row.meanwhile(file);
                });
        };
        if (row.asOtherUser) {
            ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0) std::_Exit(100);
                const auto result = call();
                std::_Exit(result ? static_cast<int>(result->kind) : 101);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(row.kind));
        } else {
            const auto result = call();
            ASSERT_TRUE(result.ok()) << result.error().describe();
            EXPECT_EQ(result->kind, row.kind);
            EXPECT_EQ(result->current,
                      row.kind == Kind::changed ? std::optional<std::string>(row.after) : std::nullopt);
        }
        if (writer >= 0) ::close(writer);
        EXPECT_EQ(readFile(file), row.after);
        if (row.throughLink) {
            EXPECT_TRUE(fs::is_symlink(target));
        }
        if (row.before && row.kind == Kind::replaced && !row.asOtherUser) {
            EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
        }
        EXPECT_EQ(namesBesides(dir.path(), {"project.json", "real.json"}), std::vector<std::string>{});
    }
}

// What is no file of ours to replace is refused, and left as it was: a folder, a FIFO (which
// must not make the call wait for a writer), a file over the limit.
TEST(GuardedReplace, RefusesWhatIsNoFileToReplace) {
    const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
        {"folder", [](const fs::path& target) { fs::create_directory(target); }},
        {"fifo", [](const fs::path& target) { ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0); }},
        {"over the limit", [](const fs::path& target) { writeFile(target, std::string(kLimit + 1, 'x')); }},
    };
    for (const auto& [name, make] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const auto target = dir / "project.json";
        make(target);
        const auto before = fs::status(target).type();
        const auto result = replaceIfUnchanged(target, "mine", {}, kLimit);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(fs::status(target).type(), before);
        EXPECT_EQ(namesBesides(dir.path(), {"project.json"}), std::vector<std::string>{});
    }
}

// A folder in memory where there is one: there the replace takes microseconds, as long as the
// other program's open and write, so their steps interleave finely; on a disk our flushes take
// milliseconds and the program nearly always comes wholly before or after the swap.
fs::path racingFolder() {
    const fs::path memory = "/dev/shm";
    return ::access(memory.c_str(), W_OK | X_OK) == 0 ? memory : fs::temp_directory_path();
}

// A program rewrites the file in place (open with O_TRUNC, write, close) while we replace it,
// each round after the file held the bytes we expect. Whichever comes first, its write is the
// last one, so the file must end with its bytes; ours may only have been there before, in the
// file it then wrote into, and only then is the replace reported. Some rounds it starts as the
// call does, the others in the last moment before the new file goes in. A plain check and
// rename loses its write in about a third of the rounds; a lease with a rename instead of the
// exchange, now and then.
TEST(GuardedReplace, AProgramWritingInPlaceMeanwhileIsNeverLost) {
    TempDir dir(racingFolder());
    const auto target = dir / "project.json";
    int go[2];
    int done[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(done), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        ::close(go[1]);  // so that the parent closing its end ends the loop
        ::close(done[0]);
        std::minstd_rand random(7);
        for (int round = 0; ::read(go[0], &round, sizeof round) == sizeof round;) {
            // A short head start that differs each round, so the write falls anywhere in the call.
            const unsigned spins = random() % 20000;
            for (volatile unsigned spin = 0; spin < spins;) spin = spin + 1u;
            const std::string theirs = "theirs-" + std::to_string(round);
            const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            if (fd < 0 || ::write(fd, theirs.data(), theirs.size()) != static_cast<ssize_t>(theirs.size())) {
                std::_Exit(1);
            }
            ::close(fd);
            if (::write(done[1], &round, sizeof round) != sizeof round) std::_Exit(1);
        }
        std::_Exit(0);
    }
    ::close(go[0]);
    ::close(done[1]);
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        const std::string base = "base-" + std::to_string(round);
        writeFile(target, base);
        const ino_t baseFile = inodeAt(target);
        const auto start = [&] { ASSERT_EQ(::write(go[1], &round, sizeof round), static_cast<ssize_t>(sizeof round)); };
        bool started = round % 2 == 0;
        if (started) start();
        const auto result = replaceIfUnchanged(
            target, "mine-" + std::to_string(round), [&](std::string_view current) { return current == base; }, kLimit,
            [&] {
                if (!std::exchange(started, true)) start();
            });
        if (!started) start();  // the call ended before its last moment
        int echoed = -1;
        ASSERT_EQ(::read(done[0], &echoed, sizeof echoed), static_cast<ssize_t>(sizeof echoed));
        ASSERT_TRUE(result.ok()) << result.error().describe();
        EXPECT_EQ(readFile(target), "theirs-" + std::to_string(round));
        EXPECT_EQ(result->kind == Kind::replaced, inodeAt(target) != baseFile)
            << "reported replaced exactly when the program wrote into our new file";
        EXPECT_EQ(namesBesides(dir.path(), {"project.json"}), std::vector<std::string>{});
    }
    ::close(go[1]);
    ::close(done[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace lumivid
