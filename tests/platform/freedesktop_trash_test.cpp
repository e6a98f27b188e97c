#include <gtest/gtest.h>

#include <QByteArray>

#include "platform/desktop/freedesktop_trash.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

namespace fs = std::filesystem;

// The home trash in a temporary XDG_DATA_HOME, which starts without a Trash folder at all.
class FreedesktopTrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = qgetenv("XDG_DATA_HOME");
        hadValue_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString((dir_ / "data").string()));
    }
    void TearDown() override {
        if (hadValue_)
            qputenv("XDG_DATA_HOME", saved_);
        else
            qunsetenv("XDG_DATA_HOME");
    }
    fs::path makeReel(const std::string& day, const std::string& time) {
        const fs::path reel = dir_ / "library" / day / time;
        fs::create_directories(reel);
        test::writeFile(reel / "raw.mov", "movie");
        return reel;
    }

    test::TempDir dir_;
    QByteArray saved_;
    bool hadValue_ = false;
    FreedesktopTrash trash_;
};

// A plain name goes through Qt; one that is not UTF-8 (which no QString can hold) is moved by
// its bytes. Both land in the home trash with a record of where they came from.
TEST_F(FreedesktopTrashTest, MovesIntoTheHomeTrashAndBack) {
    struct Case {
        const char* name;
        const char* recorded;  // the name in the record's Path line
    };
    for (const Case& c : {Case{"14.07.00", "14.07.00"}, Case{"\xff\xfe reel", "%FF%FE%20reel"}}) {
        SCOPED_TRACE(c.recorded);
        const fs::path reel = makeReel("2026-03-05", c.name);
        const auto trashed = trash_.moveToTrash(reel);
        ASSERT_TRUE(trashed) << trashed.error().cause;
        EXPECT_EQ(trashed->parent_path(), dir_ / "data" / "Trash" / "files");
        EXPECT_FALSE(fs::exists(reel));
        EXPECT_EQ(test::readFile(*trashed / "raw.mov"), "movie");
        const fs::path record = dir_ / "data" / "Trash" / "info" / (trashed->filename().native() + ".trashinfo");
        const std::string recordText = test::readFile(record);
        EXPECT_NE(recordText.find("Path=" + (dir_ / "library" / "2026-03-05").string() + "/" + c.recorded + "\n"),
                  std::string::npos)
            << recordText;
        EXPECT_NE(recordText.find("DeletionDate="), std::string::npos) << recordText;

        // The day folder went away meanwhile; restoring makes it again.
        fs::remove_all(dir_ / "library" / "2026-03-05");
        ASSERT_TRUE(trash_.restore(*trashed, reel));
        EXPECT_EQ(test::readFile(reel / "raw.mov"), "movie");
        EXPECT_FALSE(fs::exists(*trashed));
        EXPECT_FALSE(fs::exists(record));
    }
}

TEST_F(FreedesktopTrashTest, SameNameTwiceGetsTwoPlaces) {
    for (const char* name : {"14.07.00", "\xff reel"}) {
        SCOPED_TRACE(std::string(name).size());
        const fs::path first = makeReel("2026-03-05", name);
        const auto firstTrashed = trash_.moveToTrash(first);
        const fs::path second = makeReel("2026-03-05", name);
        const auto secondTrashed = trash_.moveToTrash(second);
        ASSERT_TRUE(firstTrashed);
        ASSERT_TRUE(secondTrashed);
        EXPECT_NE(*firstTrashed, *secondTrashed);
        ASSERT_TRUE(trash_.restore(*secondTrashed, second));
        EXPECT_TRUE(fs::exists(*firstTrashed));
    }
}

TEST_F(FreedesktopTrashTest, FailuresLeaveEverythingInPlace) {
    for (const char* name : {"14.07.00", "\xfe\xff"}) {
        const fs::path reel = makeReel("2026-03-05", name);
        EXPECT_FALSE(trash_.moveToTrash(dir_ / "library" / "missing"));
        EXPECT_FALSE(trash_.moveToTrash(dir_ / "library" / "\xff missing"));

        const auto trashed = trash_.moveToTrash(reel);
        ASSERT_TRUE(trashed);
        // Something new took the old place: restoring must not overwrite it.
        makeReel("2026-03-05", name);
        const Status clash = trash_.restore(*trashed, reel);
        EXPECT_FALSE(clash);
        EXPECT_TRUE(fs::exists(*trashed));
        EXPECT_FALSE(trash_.restore(fs::path(trashed->native() + "-gone"), dir_ / "elsewhere"));
    }
}

}  // namespace
}  // namespace lumivid
