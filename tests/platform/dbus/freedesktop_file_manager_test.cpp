#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QObject>
#include <QTest>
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

// Plays the file manager on the session bus for its lifetime.
class ServiceOnBus {
public:
    explicit ServiceOnBus(FileManagerService& service) {
        registered_ = bus_.registerObject("/org/freedesktop/FileManager1", &service, QDBusConnection::ExportAllSlots) &&
                      bus_.registerService("org.freedesktop.FileManager1");
    }
    ~ServiceOnBus() {
        bus_.unregisterService("org.freedesktop.FileManager1");
        bus_.unregisterObject("/org/freedesktop/FileManager1");
    }
    ServiceOnBus(const ServiceOnBus&) = delete;
    ServiceOnBus& operator=(const ServiceOnBus&) = delete;
    bool registered() const { return registered_; }

private:
    QDBusConnection bus_ = QDBusConnection::sessionBus();
    bool registered_ = false;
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

struct ShowCase {
    const char* what;
    bool fileManagerOnBus;
    bool itemExists;
    bool openerWorks;
    bool shown;         // the file manager was asked
    bool folderOpened;  // the opener was asked for the item's folder
    bool succeeds;
};

TEST_F(FreedesktopFileManagerTest, ShowsTheItemOrItsFolderAndAnswersLater) {
    const ShowCase cases[] = {
        {"a file manager shows it", true, true, true, true, false, true},
        {"a file manager shows it, whatever opens folders", true, true, false, true, false, true},
        {"without a file manager the folder opens", false, true, true, false, true, true},
        {"without a file manager nothing opens the folder", false, true, false, false, true, false},
        {"an item that is gone", true, false, true, false, false, false},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        openerWorks = c.openerWorks;
        FileManagerService service;
        std::optional<ServiceOnBus> onBus;
        if (c.fileManagerOnBus) {
            ASSERT_TRUE(onBus.emplace(service).registered());
        }
        FreedesktopFileManager files(opener());

        std::optional<Status> answer;
        const QString path = c.itemExists ? item() : folder() + "/missing.mov";
        files.showItem(path, [&](Status status) { answer = std::move(status); });
        EXPECT_FALSE(answer.has_value()) << "answered before the file manager could";
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));

        EXPECT_EQ(answer->ok(), c.succeeds);
        EXPECT_EQ(service.shown, c.shown ? QStringList{QUrl::fromLocalFile(path).toString()} : QStringList{});
        EXPECT_EQ(opened, c.folderOpened ? std::vector<QUrl>{QUrl::fromLocalFile(folder())} : std::vector<QUrl>{});
    }
}

TEST_F(FreedesktopFileManagerTest, AnAnswerDueAfterTheFileManagerWentIsDropped) {
    bool answered = false;
    {
        FreedesktopFileManager files(opener());
        files.showItem(folder() + "/missing.mov", [&](const Status&) { answered = true; });
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(answered);
}

TEST_F(FreedesktopFileManagerTest, OpensOnlyAFolderThatIsThere) {
    FreedesktopFileManager files(opener());
    EXPECT_TRUE(files.openFolder(folder()));
    EXPECT_FALSE(files.openFolder(folder() + "/missing"));
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl::fromLocalFile(folder())});
}

}  // namespace
}  // namespace lumivid

#include "freedesktop_file_manager_test.moc"
