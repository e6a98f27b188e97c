/*
 * Exercises InstanceLock on a lock file in a fresh temporary folder: the state a new lock reaches
 * given what already sits at its path, how holderOf tells a Lumivid holder from another program,
 * and that the lock lasts only as long as its holder. Holders in other processes come from
 * test::LockInChild, which takes an exclusive flock in a forked child; killing that child plays a
 * crash. Cases that need root to give a file to another user are skipped otherwise.
 */
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include <gtest/gtest.h>

#include "app/shell/instance_lock.h"
#include "shell/lock_in_child.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// What may be at the lock's place, and who may hold it, as a start finds it.
TEST(InstanceLock, TakenOnlyWhenNobodyHoldsItAndOnlyFromARegularFile) {
    // What each case leaves there; the holder it returns lives until the start has looked.
    using Occupy = std::function<std::shared_ptr<void>(const fs::path&)>;
    // Each occupy callback prepares the path and may return an owner. The returned shared_ptr
    // keeps that holder alive until the InstanceLock under test has been made.
    const struct {
        const char* what;
        Occupy occupy;
        InstanceLock::State state;
        // Played only by root, who can give a file away.
        bool asRoot = false;
    } cases[] = {
        {"nothing", [](const fs::path&) { return nullptr; }, InstanceLock::State::held},
        {"nothing, nor its folder",
         [](const fs::path& p) {
             // The folder made just before is still empty, so it can be removed. The expected held
             // state means the lock makes its folder when the folder is missing.
             fs::remove(p.parent_path());
             return nullptr;
         },
         InstanceLock::State::held},
        {"the file of a run that ended",
         [](const fs::path& p) {
             // An empty file left by an earlier run must not block a new start.
             test::writeFile(p, "");
             return nullptr;
         },
         InstanceLock::State::held},
        {"a file made read-only",
         [](const fs::path& p) {
             // A mode without write permission must still leave the lock takeable by the file's
             // owner.
             test::writeFile(p, "");
             ::chmod(p.c_str(), 0400);
             return nullptr;
         },
         InstanceLock::State::held},
        {"a holder in this process",
         [](const fs::path& p) { return std::make_shared<InstanceLock>(QString::fromStdString(p.string())); },
         InstanceLock::State::heldByAnother},
        {"a holder in another process",
         [](const fs::path& p) { return std::make_shared<test::LockInChild>(p.string()); },
         InstanceLock::State::heldByAnother},
        {"a holder that crashed",
         [](const fs::path& p) {
             // The child takes the lock and is killed before returning, so the kernel releases its
             // flock and the start should find the lock free.
             test::LockInChild crashed(p.string());
             EXPECT_TRUE(crashed.holds());
             crashed.kill();
             return nullptr;
         },
         InstanceLock::State::held},
        {"a FIFO",
         [](const fs::path& p) {
             ::mkfifo(p.c_str(), 0600);
             // A FIFO is not a regular file, so the expected state is unusable.
             return nullptr;
         },
         InstanceLock::State::unusable},
        {"a link to a file",
         [](const fs::path& p) {
             test::writeFile(p.parent_path() / "elsewhere", "kept");
             // The link points at a file with known content. The check after construction makes
             // sure the lock left that target untouched.
             fs::create_symlink(p.parent_path() / "elsewhere", p);
             return nullptr;
         },
         InstanceLock::State::unusable},
        {"a folder",
         [](const fs::path& p) {
             fs::create_directory(p);
             return nullptr;
         },
         InstanceLock::State::unusable},
        {"another user's file",
         [](const fs::path& p) {
             test::writeFile(p, "");
             // chown to 65534 succeeds only as root; the case is marked asRoot and skipped for
             // others.
             EXPECT_EQ(::chown(p.c_str(), 65534, 65534), 0);
             return nullptr;
         },
         InstanceLock::State::unusable, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.asRoot && ::geteuid() != 0) continue;
        test::TempDir dir;
        const fs::path folder = dir.path() / "config" / "Lumivid";
        fs::create_directories(folder);
        const fs::path file = folder / "Lumivid.lock";
        // The holder outlives the lock under test, living until the end of the iteration.
        const std::shared_ptr<void> holder = c.occupy(file);
        const InstanceLock lock(QString::fromStdString(file.string()));
        EXPECT_EQ(lock.state(), c.state);
        if (c.state == InstanceLock::State::unusable) {
            EXPECT_FALSE(lock.cause().empty()) << "the log says why";
        }
        if (fs::is_symlink(file)) {
            EXPECT_EQ(test::readFile(folder / "elsewhere"), "kept");
        }
    }
}

// What a start that finds the lock held tells about its holder: a Lumivid (this very program)
// from another program, by name and process.
TEST(InstanceLock, ItsHolderIsToldApart) {
    // A null name means the name goes unchecked. Nobody holding the lock is expected to give an
    // empty name and pid 0.
    const struct {
        const char* what;
        std::optional<test::LockInChild::Holder> holder;
        InstanceLock::Holder::Kind kind;
        const char* name;
    } cases[] = {
        {"nobody", std::nullopt, InstanceLock::Holder::Kind::unknown, ""},
        {"this program", test::LockInChild::Holder::thisProgram, InstanceLock::Holder::Kind::lumivid, nullptr},
        {"another program", test::LockInChild::Holder::anotherProgram, InstanceLock::Holder::Kind::anotherProgram,
         "sleep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path file = dir.path() / "Lumivid.lock";
        test::writeFile(file, "");
        std::unique_ptr<test::LockInChild> holder;
        if (c.holder) {
            holder = std::make_unique<test::LockInChild>(file.string(), *c.holder);
            ASSERT_TRUE(holder->holds());
        }
        const InstanceLock::Holder found = InstanceLock::holderOf(QString::fromStdString(file.string()));
        EXPECT_EQ(found.kind, c.kind);
        EXPECT_EQ(found.pid, holder ? holder->pid() : 0);
        if (c.name != nullptr) {
            EXPECT_EQ(found.name.toStdString(), c.name);
        }
    }
}

// Held for as long as its holder lives, and no longer.
TEST(InstanceLock, LetGoWhenItsHolderEnds) {
    // The first case drops an InstanceLock of this process; the second kills a child holding the
    // lock.
    const struct {
        const char* holder;
        bool inAnotherProcess;
    } cases[] = {
        {"this process", false},
        {"another process, killed", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        test::TempDir dir;
        const fs::path file = dir.path() / "Lumivid.lock";
        const QString name = QString::fromStdString(file.string());
        {
            std::unique_ptr<InstanceLock> here;
            std::unique_ptr<test::LockInChild> there;
            if (c.inAnotherProcess) {
                there = std::make_unique<test::LockInChild>(file.string());
                ASSERT_TRUE(there->holds());
            } else {
                here = std::make_unique<InstanceLock>(name);
                ASSERT_EQ(here->state(), InstanceLock::State::held);
            }
            EXPECT_EQ(InstanceLock(name).state(), InstanceLock::State::heldByAnother);
        }
        // After the holder ends, a new lock is held again, while the file itself is expected to
        // remain.
        EXPECT_EQ(InstanceLock(name).state(), InstanceLock::State::held);
        EXPECT_TRUE(fs::is_regular_file(file)) << "the file stays; only the lock goes";
    }
}

}  // namespace
}  // namespace lumivid
