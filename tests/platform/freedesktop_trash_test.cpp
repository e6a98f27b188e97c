#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

#include "platform/freedesktop_trash.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

QString qpath(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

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
    QString makeReel(const std::string& day, const std::string& time) {
        const QString reel = qpath(dir_ / "library" / day / time);
        QDir().mkpath(reel);
        test::writeFile(dir_ / "library" / day / time / "raw.mov", "movie");
        return reel;
    }

    test::TempDir dir_;
    QByteArray saved_;
    bool hadValue_ = false;
    FreedesktopTrash trash_;
};

TEST_F(FreedesktopTrashTest, MovesIntoTheHomeTrashAndBack) {
    const QString reel = makeReel("2026-03-05", "14.07.00");
    const auto trashed = trash_.moveToTrash(reel);
    ASSERT_TRUE(trashed) << trashed.error().cause;
    const QString trashFiles = qpath(dir_ / "data" / "Trash" / "files");
    EXPECT_EQ(QFileInfo(*trashed).absolutePath(), trashFiles);
    EXPECT_FALSE(QFileInfo::exists(reel));
    EXPECT_TRUE(QFileInfo::exists(*trashed + "/raw.mov"));
    const QString record =
        qpath(dir_ / "data" / "Trash" / "info") + "/" + QFileInfo(*trashed).fileName() + ".trashinfo";
    EXPECT_TRUE(QFileInfo::exists(record));

    // The day folder went away meanwhile; restoring makes it again.
    QDir(qpath(dir_ / "library" / "2026-03-05")).removeRecursively();
    ASSERT_TRUE(trash_.restore(*trashed, reel));
    EXPECT_TRUE(QFileInfo::exists(reel + "/raw.mov"));
    EXPECT_FALSE(QFileInfo::exists(*trashed));
    EXPECT_FALSE(QFileInfo::exists(record));
}

TEST_F(FreedesktopTrashTest, SameNameTwiceGetsTwoPlaces) {
    const QString first = makeReel("2026-03-05", "14.07.00");
    const auto firstTrashed = trash_.moveToTrash(first);
    const QString second = makeReel("2026-03-05", "14.07.00");
    const auto secondTrashed = trash_.moveToTrash(second);
    ASSERT_TRUE(firstTrashed);
    ASSERT_TRUE(secondTrashed);
    EXPECT_NE(*firstTrashed, *secondTrashed);
    ASSERT_TRUE(trash_.restore(*secondTrashed, second));
    EXPECT_TRUE(QFileInfo::exists(*firstTrashed));
}

TEST_F(FreedesktopTrashTest, FailuresLeaveEverythingInPlace) {
    const QString reel = makeReel("2026-03-05", "14.07.00");
    EXPECT_FALSE(trash_.moveToTrash(qpath(dir_ / "library" / "missing")));

    const auto trashed = trash_.moveToTrash(reel);
    ASSERT_TRUE(trashed);
    // Something new took the old place: restoring must not overwrite it.
    makeReel("2026-03-05", "14.07.00");
    const Status clash = trash_.restore(*trashed, reel);
    EXPECT_FALSE(clash);
    EXPECT_TRUE(QFileInfo::exists(*trashed));
    EXPECT_FALSE(trash_.restore(*trashed + "-gone", qpath(dir_ / "elsewhere")));
}

}  // namespace
}  // namespace lumivid
