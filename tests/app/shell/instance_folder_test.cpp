/*
 * Checks when InstanceFolder::checkPrivate accepts a path as private to a given user id, and which
 * folder InstanceFolder::find picks: the session's runtime folder from XDG_RUNTIME_DIR, else a
 * "lumivid-<user>" folder in the temporary folder. Each case builds its scene in a fresh
 * test::TempDir, so no case sees another's files. The environment is a lookup over a local map,
 * never the process's own. Another user is played by passing a different id, so no case needs
 * root.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/shell/instance_folder.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

QString folderText(const fs::path& path) { return QString::fromStdString(path.string()); }

// create_directories applies the umask, so chmod then sets the exact mode. Without it, 0770 under
// a 022 umask would come out as 0750 and the group case would test something else.
void makeFolder(const fs::path& path, mode_t mode) {
    fs::create_directories(path);
    ::chmod(path.c_str(), mode);
}

// Another user is played by asking for a user id that is not ours: everything the test makes
// belongs to someone else as far as that user is concerned.
const uid_t kAnotherUser = ::geteuid() + 1;

// Only the 0700 directory owned by the id asked for passes. A mode of 0755 or 0770, another owner,
// a link, a plain file or a missing path each fail.
TEST(InstanceFolder, OnlyAFolderOfTheUsersAloneIsPrivate) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> make;
        uid_t user;
        bool isPrivate;
    } cases[] = {
        {"ours, closed to others", [](const fs::path& p) { makeFolder(p, 0700); }, ::geteuid(), true},
        {"ours, open to others", [](const fs::path& p) { makeFolder(p, 0755); }, ::geteuid(), false},
        {"ours, writable by the group", [](const fs::path& p) { makeFolder(p, 0770); }, ::geteuid(), false},
        {"another user's", [](const fs::path& p) { makeFolder(p, 0700); }, kAnotherUser, false},
        {"a link to a private folder",
         [](const fs::path& p) {
             // The link's target is itself private, so the expected refusal shows the link is
             // judged as a link rather than followed.
             makeFolder(p.parent_path() / "real", 0700);
             fs::create_directory_symlink(p.parent_path() / "real", p);
         },
         ::geteuid(), false},
        {"a file", [](const fs::path& p) { test::writeFile(p, "notes"); }, ::geteuid(), false},
        {"nothing", [](const fs::path&) {}, ::geteuid(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path folder = dir.path() / "folder";
        c.make(folder);
        const Status checked = InstanceFolder::checkPrivate(folderText(folder), c.user);
        EXPECT_EQ(checked.ok(), c.isPrivate);
        // Every refusal must carry a non-empty cause.
        if (!checked) {
            EXPECT_FALSE(checked.error().cause.empty()) << "the log says why";
        }
    }
}

// The runtime folder wins only when it is named, non-empty and private; otherwise the own folder
// is used or made. An own folder that exists but is not private is refused outright rather than
// repaired.
TEST(InstanceFolder, TheSessionsRuntimeFolderElseOneOfOurOwnInTheTemporaryFolder) {
    enum class Runtime { absent, empty, privateFolder, openFolder };
    enum class Own { absent, privateFolder, openFolder, link };
    const struct {
        const char* what;
        Runtime runtime;
        Own own;  // "lumivid-<user>" in the temporary folder before the start
        uid_t user;
        const char* found;  // "runtime", "own" or none (refused)
    } cases[] = {
        {"the session's runtime folder", Runtime::privateFolder, Own::absent, ::geteuid(), "runtime"},
        {"no runtime folder: ours is made", Runtime::absent, Own::absent, ::geteuid(), "own"},
        {"an empty runtime folder name", Runtime::empty, Own::absent, ::geteuid(), "own"},
        {"a runtime folder open to others", Runtime::openFolder, Own::absent, ::geteuid(), "own"},
        {"ours, made before", Runtime::absent, Own::privateFolder, ::geteuid(), "own"},
        {"ours, opened to others since", Runtime::absent, Own::openFolder, ::geteuid(), nullptr},
        {"a link in its place", Runtime::absent, Own::link, ::geteuid(), nullptr},
        {"someone else's in its place", Runtime::absent, Own::absent, kAnotherUser, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path temporary = dir.path() / "tmp";
        // Mode 01777 gives a world-writable folder with the sticky bit, the shared kind of place
        // the own folder is made in.
        makeFolder(temporary, 01777);
        const fs::path runtime = dir.path() / "run";
        // For kAnotherUser the name carries that id, e.g. "lumivid-1001" for a test run as 1000.
        // Nothing is prepared there, yet a refusal is expected.
        const fs::path own = temporary / ("lumivid-" + std::to_string(c.user));
        std::map<std::string, std::string> variables;
        // Set but empty, unlike Runtime::absent where the name is missing from the map. Both are
        // expected to fall back to the own folder.
        if (c.runtime == Runtime::empty) variables["XDG_RUNTIME_DIR"] = "";
        if (c.runtime == Runtime::privateFolder || c.runtime == Runtime::openFolder) {
            makeFolder(runtime, c.runtime == Runtime::privateFolder ? 0700 : 0755);
            variables["XDG_RUNTIME_DIR"] = runtime.string();
        }
        if (c.own == Own::privateFolder) makeFolder(own, 0700);
        if (c.own == Own::openFolder) makeFolder(own, 0755);
        if (c.own == Own::link) {
            makeFolder(dir.path() / "elsewhere", 0700);
            fs::create_directory_symlink(dir.path() / "elsewhere", own);
        }
        // A name missing from the map gives std::nullopt, so an unset variable and an empty one
        // reach find differently.
        const EnvironmentLookup environment = [&variables](const char* name) -> std::optional<std::string> {
            const auto found = variables.find(name);
            if (found == variables.end()) return std::nullopt;
            return found->second;
        };

        const Result<QString> folder = InstanceFolder::find(environment, folderText(temporary), c.user);
        if (c.found == nullptr) {
            ASSERT_FALSE(folder);
            EXPECT_FALSE(folder.error().message.empty());
            // A refusal must leave the user's opened folder at 0755, not chmod it closed.
            if (c.own == Own::openFolder) {
                EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms(0755)) << "left as it was";
            }
            continue;
        }
        ASSERT_TRUE(folder) << folder.error().describe();
        const fs::path expected = std::string(c.found) == "runtime" ? runtime : own;
        EXPECT_EQ(*folder, folderText(expected));
        // Whatever find returns, whether found or freshly made, must itself pass checkPrivate for
        // the same user.
        EXPECT_TRUE(InstanceFolder::checkPrivate(*folder, c.user));
    }
}

}  // namespace
}  // namespace lumivid
