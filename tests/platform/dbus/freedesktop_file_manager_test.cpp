/*
 * Tests FreedesktopFileManager's showItem and openFolder. A file manager service can be registered
 * on the session bus for a case, and an injected opener records the folder addresses it is handed.
 * Cases cover a file manager present or absent, a missing item, an opener that fails and a folder
 * name that is not UTF-8. Every answer must come after the call has returned, never inside it.
 * Each case builds a fresh service and registers it only for that case's scope, so the next case
 * starts with the bus name free.
 */
#include <gtest/gtest.h>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QObject>
#include <QTest>
#include <QUrl>

#include <string_view>

#include "platform/desktop/freedesktop_file_manager.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// A file manager on the test's private session bus that remembers what it was asked to show.
class FileManagerService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // The URIs from every ShowItems call, appended in order.
    QStringList shown;

public slots:
    // Exported as a bus method through ExportAllSlots; the startup id is ignored.
    void ShowItems(const QStringList& uris, const QString& startupId) {
        Q_UNUSED(startupId);
        shown += uris;
    }
};

// Plays the file manager on the session bus for its lifetime.
class ServiceOnBus {
public:
    explicit ServiceOnBus(FileManagerService& service) {
        // The && short-circuits: the service name is not taken if the object could not be
        // registered, and registered() is true only when both steps worked.
        registered_ = bus_.registerObject("/org/freedesktop/FileManager1", &service, QDBusConnection::ExportAllSlots) &&
                      bus_.registerService("org.freedesktop.FileManager1");
    }
    ~ServiceOnBus() {
        // Drops the name and the object, so a later case without a file manager finds no service.
        bus_.unregisterService("org.freedesktop.FileManager1");
        bus_.unregisterObject("/org/freedesktop/FileManager1");
    }
    ServiceOnBus(const ServiceOnBus&) = delete;
    ServiceOnBus& operator=(const ServiceOnBus&) = delete;
    bool registered() const { return registered_; }

private:
    // The shared session bus connection, the same one SetUp checks is connected.
    QDBusConnection bus_ = QDBusConnection::sessionBus();
    bool registered_ = false;
};

class FreedesktopFileManagerTest : public ::testing::Test {
protected:
    // Skips when there is no session bus; otherwise makes both reel folders, each holding a
    // raw.mov.
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus (the build runs this under dbus-run-session)";
        for (const char* reel : {"reels", kOddName}) {
            std::filesystem::create_directories(dir_ / reel);
            test::writeFile(dir_ / reel / "raw.mov", "movie");
        }
    }
    std::filesystem::path folder(const char* reel = "reels") const { return dir_ / reel; }
    // The address of a file or folder of the test's, its name percent-encoded byte by byte.
    QByteArray uriOf(const char* reel, const char* file = nullptr) const {
        // The temporary folder is encoded by QUrl, while the reel name is appended ready-encoded,
        // so the odd name's 0xE9 byte appears as %E9. For example, "caf\xe9 50%" becomes
        // "caf%E9%2050%25".
        QByteArray uri = QUrl::fromLocalFile(QString::fromStdString(dir_.path().string())).toEncoded() + '/' +
                         (std::string_view(reel) == kOddName ? QByteArray(kOddNameEncoded) : QByteArray(reel));
        if (file) uri += QByteArray("/") + file;
        return uri;
    }
    FreedesktopFileManager::Opener opener() {
        // Records the encoded address it was asked to open, then answers through done with success
        // or a platform error, depending on openerWorks when it is called.
        return [this](const QUrl& url, FileManager::Done done) {
            opened.push_back(url.toEncoded());
            done(openerWorks ? success() : Status(Error{ErrorDomain::platform, "Nothing opens it."}));
        };
    }

    // A reel folder whose name is not UTF-8 (Latin-1 "café"), with a space and a percent sign.
    static constexpr const char* kOddName = "caf\xe9 50%";
    // The byte 0xE9 becomes %E9, the space %20 and the percent sign %25.
    static constexpr const char* kOddNameEncoded = "caf%E9%2050%25";

    test::TempDir dir_;
    std::vector<QByteArray> opened;
    bool openerWorks = true;
};

struct ShowCase {
    const char* what;
    const char* reel;  // the folder holding raw.mov
    bool fileManagerOnBus;
    bool itemExists;
    bool openerWorks;
    bool shown;         // the file manager was asked
    bool folderOpened;  // the opener was asked for the item's folder
    bool succeeds;
};

TEST_F(FreedesktopFileManagerTest, ShowsTheItemOrItsFolderAndAnswersLater) {
    const char* odd = kOddName;
    const ShowCase cases[] = {
        {"a file manager shows it", "reels", true, true, true, true, false, true},
        {"a file manager shows it, whatever opens folders", "reels", true, true, false, true, false, true},
        {"without a file manager the folder opens", "reels", false, true, true, false, true, true},
        {"without a file manager nothing opens the folder", "reels", false, true, false, false, true, false},
        {"an item that is gone", "reels", true, false, true, false, false, false},
        {"a folder name that is not UTF-8, shown", odd, true, true, true, true, false, true},
        {"a folder name that is not UTF-8, opened", odd, false, true, true, false, true, true},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.what);
        opened.clear();
        openerWorks = c.openerWorks;
        FileManagerService service;
        // Kept in an optional so the guard's destructor ends the registration at the end of each
        // iteration.
        std::optional<ServiceOnBus> onBus;
        if (c.fileManagerOnBus) {
            ASSERT_TRUE(onBus.emplace(service).registered());
        }
        FreedesktopFileManager files(opener());

        std::optional<Status> answer;
        const char* file = c.itemExists ? "raw.mov" : "missing.mov";
        files.showItem(folder(c.reel) / file, [&](Status status) { answer = std::move(status); });
        // Checked straight after showItem returns, so an answer given inside the call fails the
        // case.
        EXPECT_FALSE(answer.has_value()) << "answered before the file manager could";
        // Spins the event loop for up to 20 seconds until the answer arrives.
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));

        EXPECT_EQ(answer->ok(), c.succeeds);
        // The file manager must be given the file's own address, not the folder's, compared as
        // Latin-1 text.
        EXPECT_EQ(service.shown, c.shown ? QStringList{QString::fromLatin1(uriOf(c.reel, file))} : QStringList{});
        // The opener is only ever asked for the folder holding the item, never for the file.
        EXPECT_EQ(opened, c.folderOpened ? std::vector<QByteArray>{uriOf(c.reel)} : std::vector<QByteArray>{});
    }
}

TEST_F(FreedesktopFileManagerTest, AnAnswerDueAfterTheFileManagerWentIsDropped) {
    bool answered = false;
    {
        // The manager is destroyed before any posted work runs, so the answer due for the missing
        // item has nothing left to reach.
        FreedesktopFileManager files(opener());
        files.showItem(folder() / "missing.mov", [&](const Status&) { answered = true; });
    }
    // Delivers everything already posted; an answer that was still pending would run here.
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(answered);
}

TEST_F(FreedesktopFileManagerTest, OpensOnlyAFolderThatIsThereAndAnswersLater) {
    FreedesktopFileManager files(opener());
    // Returns true only when an answer came within the wait and reported success.
    const auto openedFolder = [&](const std::filesystem::path& path) {
        std::optional<Status> answer;
        files.openFolder(path, [&](Status status) { answer = std::move(status); });
        EXPECT_FALSE(answer.has_value()) << "answered before the opener could";
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
        return answer && answer->ok();
    };
    EXPECT_TRUE(openedFolder(folder()));
    // A missing folder fails without reaching the opener, which the list of opened addresses below
    // confirms.
    EXPECT_FALSE(openedFolder(folder() / "missing"));
    EXPECT_TRUE(openedFolder(folder(kOddName)));
    // Only the two folders that exist were passed to the opener, in the order asked.
    EXPECT_EQ(opened, (std::vector<QByteArray>{uriOf("reels"), uriOf(kOddName)}));
    openerWorks = false;
    // With a failing opener, even an existing folder answers with failure.
    EXPECT_FALSE(openedFolder(folder()));
}

}  // namespace
}  // namespace lumivid

#include "freedesktop_file_manager_test.moc"
