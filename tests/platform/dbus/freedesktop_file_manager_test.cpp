#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QObject>
#include <QUrl>

#include "platform/freedesktop_file_manager.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// A file manager on the test's private session bus that remembers what it was asked to show.
class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown += uris;
    }
};

class FreedesktopFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus (the build runs this under dbus-run-session)";
        QDir().mkpath(folder());
        test::writeFile(dir_ / "reels" / "raw.mov", "movie");
    }
    QString folder() const { return QString::fromStdString((dir_ / "reels").string()); }
    QString item() const { return folder() + "/raw.mov"; }
    FreedesktopFileManager::Opener opener() {
        return [this](const QUrl& url) {
            opened.push_back(url);
            return openerWorks;
        };
    }

    test::TempDir dir_;
    std::vector<QUrl> opened;
    bool openerWorks = true;
};

TEST_F(FreedesktopFileManagerTest, ShowsTheItemThroughTheFileManagerService) {
    FileManagerService service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
    FreedesktopFileManager files(opener());
    const Status status = files.showItem(item());
    bus.unregisterService("org.freedesktop.FileManager1");
    bus.unregisterObject("/org/freedesktop/FileManager1");

    ASSERT_TRUE(status);
    EXPECT_EQ(service.shown, QStringList{QUrl::fromLocalFile(item()).toString()});
    EXPECT_TRUE(opened.empty());
}

TEST_F(FreedesktopFileManagerTest, WithoutFileManagerOpensTheFolder) {
    FreedesktopFileManager files(opener());
    ASSERT_TRUE(files.showItem(item()));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(folder()));
}

TEST_F(FreedesktopFileManagerTest, FailsOnlyWhenNothingWorks) {
    FreedesktopFileManager files(opener());
    EXPECT_FALSE(files.showItem(folder() + "/missing.mov"));
    EXPECT_TRUE(opened.empty());
    openerWorks = false;
    EXPECT_FALSE(files.showItem(item()));
    EXPECT_FALSE(files.openFolder(folder() + "/missing"));
}

}  // namespace
}  // namespace lumivid

#include "freedesktop_file_manager_test.moc"
