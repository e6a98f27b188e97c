/*
 * Shows an item selected in the desktop's file manager by calling ShowItems on the session bus,
 * and opens folders through an opener that is either handed in or built here as a DesktopOpener.
 * When the bus is down or the call fails, showItem opens the item's parent folder instead. Each
 * outcome reaches `done` through later(), which queues it on calls_, so no answer arrives before
 * the call returns and answers still queued go with this object.
 */
#include "platform/desktop/freedesktop_file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

#include <system_error>

#include "platform/common/platform_log.h"
#include "platform/desktop/desktop_opener.h"

namespace lumivid {

namespace fs = std::filesystem;

namespace {

// The service name doubles as the interface name in the ShowItems call.
constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObject = "/org/freedesktop/FileManager1";
// A file manager that is slow to start still answers well within this.
constexpr int kCallTimeoutMs = 3000;

// The non-throwing fs::absolute leaves its result empty on failure, and the path is then kept as
// given.
fs::path absolutePath(const fs::path& path) {
    std::error_code ignored;
    const fs::path made = fs::absolute(path, ignored);
    return made.empty() ? path : made;
}

}  // namespace

// The returned callback never runs `done` itself: it queues the status on calls_'s event loop, and
// the QPointer drops the answer when calls_ is already gone, as when the opener answers after this
// object went.
FreedesktopFileManager::Done FreedesktopFileManager::later(Done done) const {
    return [calls = QPointer<QObject>(calls_.get()), done = std::move(done)](Status status) {
        if (!calls) return;
        QMetaObject::invokeMethod(
            calls.data(), [done, status = std::move(status)] { done(status); }, Qt::QueuedConnection);
    };
}

void FreedesktopFileManager::openFolderWith(const fs::path& folder, Done done) {
    std::error_code ignored;
    // A missing folder fails without starting the opener, yet still through later(), so the answer
    // comes after this returns.
    if (!fs::is_directory(folder, ignored)) {
        later(std::move(done))(Error{ErrorDomain::platform, "The folder no longer exists.", folder.string()});
        return;
    }
    // The opener's answer goes through later() too, so `done` runs on the event loop even if the
    // opener answers at once.
    opener_(QUrl::fromEncoded(fileUri(folder), QUrl::StrictMode),
            later([done = std::move(done), folder](Status opened) {
                if (opened) {
                    done(success());
                    return;
                }
                // Said of folders, as the user asked to see one.
                const bool nothingOpensFolders =
                    opened.error().domain == ErrorDomain::platform && opened.error().code == DesktopOpener::kNoProgram;
                // The opener's code stays with "nothing opens folders", so callers can tell it.
                const std::string cause = folder.string() + ": " + opened.error().describe();
                // Exit status 3 from the opener becomes a platform error keeping code 3 with the
                // folders message; any other failure, such as exit 1, gets the general message.
                done(nothingOpensFolders ? Error::fromLibrary(ErrorDomain::platform, DesktopOpener::kNoProgram,
                                                              "No program to open folders is installed.", cause)
                                         : Error{ErrorDomain::platform, "The folder couldn’t be opened.", cause});
            }));
}

QByteArray FreedesktopFileManager::fileUri(const fs::path& path) {
    const fs::path full = absolutePath(path);
    const std::string& bytes = full.native();
    return QByteArrayLiteral("file://") +
           QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/");
}

FreedesktopFileManager::FreedesktopFileManager(Opener opener)
    : opener_(std::move(opener)), calls_(std::make_unique<QObject>()) {
    // The lambda holds a raw pointer to the owned DesktopOpener, which lives as long as this
    // object.
    if (!opener_) {
        desktopOpener_ = std::make_unique<DesktopOpener>();
        opener_ = [desktop = desktopOpener_.get()](const QUrl& url, Done done) { desktop->open(url, std::move(done)); };
    }
}

FreedesktopFileManager::~FreedesktopFileManager() = default;

void FreedesktopFileManager::showItem(const fs::path& path, Done done) {
    const fs::path item = absolutePath(path);
    std::error_code ignored;
    if (!fs::exists(item, ignored)) {
        later(std::move(done))(Error{ErrorDomain::platform, "The item no longer exists.", item.string()});
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus there is no file manager to ask, so the parent folder is opened.
    if (!bus.isConnected()) {
        openFolderWith(item.parent_path(), std::move(done));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kService, "ShowItems");
    // The address is plain ASCII, so the text carries every byte of the name.
    call << QStringList{QString::fromLatin1(fileUri(item))} << QString();
    // The watcher is a child of calls_, so a pending call is dropped with this object and the
    // lambda's `this` is never used after it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, folder = item.parent_path(), done](QDBusPendingCallWatcher* finished) {
                         finished->deleteLater();
                         const QDBusPendingReply<> reply = *finished;
                         if (!reply.isError()) {
                             done(success());
                             return;
                         }
                         qCInfo(lcPlatform, "no file manager answered (%s); opening the folder",
                                qUtf8Printable(reply.error().name()));
                         // Any D-Bus error, a timeout or no service on the bus included, falls
                         // back to opening the parent folder.
                         openFolderWith(folder, done);
                     });
}

void FreedesktopFileManager::openFolder(const fs::path& path, Done done) {
    openFolderWith(absolutePath(path), std::move(done));
}

}  // namespace lumivid
