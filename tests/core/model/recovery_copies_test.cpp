#include "core/model/recovery_copies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "core/model/project_info.h"
#include "reel_folder.h"

namespace lumivid {
namespace {

using namespace std::chrono_literals;

// A record whose settings are away from the defaults, as an editor's unsaved edits are.
ProjectInfo editedRecord() {
    ProjectInfo info;
    info.name = "Onboarding";
    info.duration = 12;
    info.width = 1920;
    info.height = 1080;
    info.settings.aspect = AspectRatio::square;
    info.settings.padding = 0.12;
    info.settings.trimStart = 1.5;
    return info;
}

std::string editedBytes() { return *editedRecord().encodeFile(); }

TEST(RecoveryCopies, WrittenFoundAndDiscardedByReel) {
    TempDir dir;
    const RecoveryCopies copies(dir / "cache" / "recovery");
    const fs::path reel = dir / "reels" / "a";
    fs::create_directories(reel);
    EXPECT_FALSE(copies.find(reel).has_value());

    ASSERT_TRUE(copies.write(reel, "first").ok());
    ASSERT_TRUE(copies.write(reel, "second").ok());
    const auto copy = copies.find(reel);
    ASSERT_TRUE(copy.has_value());
    EXPECT_EQ(copy->bytes, "second");
    EXPECT_LT(std::chrono::abs(copy->written - std::chrono::system_clock::now()), 10s);
    EXPECT_FALSE(copies.find(dir / "reels" / "b").has_value()) << "another reel has no copy";

    // However the reel's folder is spelt, it is the same reel.
    for (const fs::path& spelling : {fs::path(reel.string() + "/"), dir / "reels" / "." / "a", dir / "reels" / "b" / ".." / "a"}) {
        SCOPED_TRACE(spelling.string());
        EXPECT_EQ(copies.fileFor(spelling), copies.fileFor(reel));
    }

    copies.discard(reel);
    EXPECT_FALSE(copies.find(reel).has_value());
    copies.discard(reel);  // nothing left to remove
    EXPECT_TRUE(fs::is_empty(copies.folder())) << "no temporary and no copy left";
}

TEST(RecoveryCopies, TheFolderIsMadePrivateAndNamesStayPlain) {
    TempDir dir;
    const RecoveryCopies copies(dir / "cache" / "recovery");
    const std::string strange = "a reel\nwith “quotes”, " + std::string(300, 'x');
    const fs::path reel = dir / strange;
    ASSERT_TRUE(copies.write(reel, "bytes").ok());
    struct stat info {};
    ASSERT_EQ(::stat(copies.folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    const fs::path file = copies.fileFor(reel);
    EXPECT_EQ(file.parent_path(), copies.folder());
    EXPECT_LE(file.filename().string().size(), 32u);
    EXPECT_EQ(file.filename().string().find_first_not_of("0123456789abcdef.json"), std::string::npos);
    EXPECT_EQ(readFile(file), "bytes");
}

TEST(RecoveryCopies, AFolderThatCannotBeMadeFailsTheWrite) {
    TempDir dir;
    writeFile(dir / "cache", "a file where the folder should be");
    const RecoveryCopies copies(dir / "cache" / "recovery");
    EXPECT_FALSE(copies.write(dir / "reel", editedBytes()).ok());
}

TEST(RecoveryCopies, EditsAreTheCopysSettings) {
    TempDir dir;
    const RecoveryCopies copies(dir / "recovery");
    ASSERT_TRUE(copies.write(dir / "reel", editedBytes()).ok());
    const auto edits = copies.edits(dir / "reel");
    ASSERT_TRUE(edits.has_value());
    EXPECT_EQ(edits->settings, editedRecord().settings);
    EXPECT_TRUE(copies.find(dir / "reel").has_value()) << "reading the edits keeps the copy";
}

// A copy nobody can read would be offered for ever: it goes as soon as it is found.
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RecoveryCopies copies(dir / "recovery");
        ASSERT_TRUE(copies.write(dir / "reel", c.bytes).ok());
        EXPECT_FALSE(copies.edits(dir / "reel").has_value());
        EXPECT_FALSE(fs::exists(copies.fileFor(dir / "reel")));
    }
    TempDir dir;
    const RecoveryCopies copies(dir / "recovery");
    fs::create_directories(copies.fileFor(dir / "reel"));  // not even a file
    EXPECT_FALSE(copies.edits(dir / "reel").has_value());
}

// Opening a reel asks memory, not the disk, whether it has a copy: the folder is listed once,
// and the writes and discards made through the object or any copy of it keep the answer true.
TEST(RecoveryCopies, KnownFollowsTheListingAndEveryChangeAfterIt) {
    using Change = std::function<void(const RecoveryCopies&, const fs::path& reel)>;
    const struct {
        const char* name;
        bool copyBefore;
        Change after;
        bool known;
    } cases[] = {
        {"a copy before the listing", true, nullptr, true},
        {"no copy, not even the folder", false, nullptr, false},
        {"written afterwards through a copy of the object",
         false, [](const RecoveryCopies& copies, const fs::path& reel) { ASSERT_TRUE(RecoveryCopies(copies).write(reel, editedBytes()).ok()); },
         true},
        {"discarded afterwards", true, [](const RecoveryCopies& copies, const fs::path& reel) { copies.discard(reel); },
         false},
        {"found garbled afterwards", true,
         [](const RecoveryCopies& copies, const fs::path& reel) {
             writeFile(copies.fileFor(reel), "{");
             EXPECT_FALSE(copies.edits(reel).has_value());
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const RecoveryCopies copies(dir / "recovery");
        const fs::path reel = dir / "reel";
        if (c.copyBefore) {
            ASSERT_TRUE(copies.write(reel, editedBytes()).ok());
        }
        EXPECT_EQ(copies.known(reel), std::nullopt) << "nothing is known before the listing";
        copies.list();
        if (c.after) c.after(copies, reel);
        EXPECT_EQ(copies.known(reel), std::optional(c.known));
        EXPECT_EQ(copies.known(dir / "another reel"), std::optional(false));
    }
}

}  // namespace
}  // namespace lumivid
