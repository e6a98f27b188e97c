#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include <QString>

#include <gtest/gtest.h>

#include "app/shell/instance_guard.h"
#include "shell/lock_in_child.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

QString guardTestPath(const fs::path& path) { return QString::fromStdString(path.string()); }

// Who may hold the guard's name as a start finds it: only a process of this user's counts as a
// running Lumivid, and a name whose holder has ended, however it ended, is free again.
TEST(InstanceGuard, TakenWhenFreeAndOnlyAHolderOfTheUsersCounts) {
    enum class Holder { nobody, thisProcess, anotherProcess, crashed, anotherUser };
    const struct {
        const char* what;
        Holder holder;
        InstanceGuard::State state;
    } cases[] = {
        {"nobody", Holder::nobody, InstanceGuard::State::held},
        {"this process", Holder::thisProcess, InstanceGuard::State::heldByOurs},
        {"another process of the user's", Holder::anotherProcess, InstanceGuard::State::heldByOurs},
        {"one that crashed", Holder::crashed, InstanceGuard::State::held},
        {"another user's process", Holder::anotherUser, InstanceGuard::State::unusable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Played only by root, who can be another user.
        if (c.holder == Holder::anotherUser && ::geteuid() != 0) continue;
        test::TempDir dir;
        const QString name =
            InstanceGuard::nameFor(guardTestPath(dir.path() / "Lumivid" / "Lumivid.lock"), ::geteuid());
        std::unique_ptr<InstanceGuard> here;
        std::unique_ptr<test::GuardInChild> there;
        pid_t holder = 0;
        switch (c.holder) {
            case Holder::nobody: break;
            case Holder::thisProcess:
                here = std::make_unique<InstanceGuard>(name, ::geteuid());
                ASSERT_EQ(here->state(), InstanceGuard::State::held);
                holder = ::getpid();
                break;
            case Holder::anotherProcess:
            case Holder::crashed:
            case Holder::anotherUser:
                there = std::make_unique<test::GuardInChild>(name.toStdString(),
                                                             c.holder == Holder::anotherUser ? 65534 : ::geteuid());
                ASSERT_TRUE(there->holds());
                holder = there->pid();
                if (c.holder == Holder::crashed) there->kill();
                break;
        }
        const InstanceGuard guard(name, ::geteuid());
        EXPECT_EQ(guard.state(), c.state);
        if (c.state != InstanceGuard::State::held) {
            EXPECT_EQ(guard.holder(), holder);
        }
        if (c.state == InstanceGuard::State::unusable) {
            EXPECT_NE(guard.cause().find("another user (uid 65534"), std::string::npos) << guard.cause();
        }
    }
}

// The name is the user's and the settings folder's, as every session names that folder: the
// same through a link to it, and before it is made.
TEST(InstanceGuard, NamedForTheUserAndTheSettingsFolder) {
    test::TempDir dir;
    fs::create_directories(dir.path() / "home");
    fs::create_directory_symlink(dir.path() / "home", dir.path() / "link");
    const auto nameIn = [](const fs::path& folder, uid_t user) {
        return InstanceGuard::nameFor(guardTestPath(folder / "Lumivid" / "Lumivid.lock"), user);
    };
    const QString name = nameIn(dir.path() / "home", 1000);
    EXPECT_TRUE(name.startsWith("lumivid-guard-1000-")) << name.toStdString();
    EXPECT_EQ(nameIn(dir.path() / "link", 1000), name) << "through a link, before the folder is made";
    fs::create_directories(dir.path() / "home" / "Lumivid");
    EXPECT_EQ(nameIn(dir.path() / "home", 1000), name) << "once it is made";
    EXPECT_NE(nameIn(dir.path() / "home", 1001), name) << "another user's";
    EXPECT_NE(nameIn(dir.path() / "elsewhere", 1000), name) << "another settings folder's";
}

}  // namespace
}  // namespace lumivid
