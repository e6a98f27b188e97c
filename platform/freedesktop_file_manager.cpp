/*
 * Shows an item in the desktop's file manager through the FileManager1 ShowItems call on the
 * session bus. When the bus is missing or the call fails, it opens the item's parent folder
 * through the opener instead; openFolder uses the opener directly. showItem reports through `done`
 * from the event loop. Early outcomes are posted on calls_, and the D-Bus answer comes through a
 * watcher that calls_ owns, so destroying the object also drops answers still pending.
 */
#include "platform/freedesktop_file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>

#include <system_error>

#include "platform/platform_log.h"

namespace lumivid {

namespace fs = std::filesystem;

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObject = "/org/freedesktop/FileManager1";
// A file manager that is slow to start still answers well within this.
constexpr int kCallTimeoutMs = 3000;

// When fs::absolute fails it returns an empty path, and the given path is used instead.
fs::path absolutePath(const fs::path& path) {
    std::error_code ignored;
    const fs::path made = fs::absolute(path, ignored);
    return made.empty() ? path : made;
}

Status openFolderWith(const FreedesktopFileManager::Opener& opener, const fs::path& folder) {
    std::error_code ignored;
    // Checked first, so a vanished folder gets its own message rather than an opener failure.
    if (!fs::is_directory(folder, ignored))
        return Error{ErrorDomain::platform, "The folder no longer exists.", folder.string()};
    if (!opener(QUrl::fromEncoded(FreedesktopFileManager::fileUri(folder), QUrl::StrictMode)))
        return Error{ErrorDomain::platform, "The folder couldn’t be opened.", "no program opens " + folder.string()};
    return success();
}

}  // namespace

QByteArray FreedesktopFileManager::fileUri(const fs::path& path) {
    const fs::path full = absolutePath(path);
    const std::string& bytes = full.native();
    return QByteArrayLiteral("file://") +
           QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toPercentEncoding("/");
}

FreedesktopFileManager::FreedesktopFileManager(Opener opener)
    : opener_(std::move(opener)), calls_(std::make_unique<QObject>()) {
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

FreedesktopFileManager::~FreedesktopFileManager() = default;

void FreedesktopFileManager::showItem(const fs::path& path, Done done) {
    const fs::path item = absolutePath(path);
    // Posted rather than called, so `done` never runs inside showItem itself, just as when the
    // answer comes over D-Bus.
    const auto answer = [this, done](Status status) {
        QMetaObject::invokeMethod(
            calls_.get(), [done, status] { done(status); }, Qt::QueuedConnection);
    };
    std::error_code ignored;
    if (!fs::exists(item, ignored)) {
        answer(Error{ErrorDomain::platform, "The item no longer exists.", item.string()});
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer(openFolderWith(opener_, item.parent_path()));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kService, "ShowItems");
    // The address is plain ASCII, so the text carries every byte of the name.
    call << QStringList{QString::fromLatin1(fileUri(item))} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [opener = opener_, folder = item.parent_path(), done](QDBusPendingCallWatcher* finished) {
                         // deleteLater, because the watcher is still emitting this signal.
                         finished->deleteLater();
                         const QDBusPendingReply<> reply = *finished;
                         if (!reply.isError()) {
                             done(success());
                             return;
                         }
                         qCInfo(lcPlatform, "no file manager answered (%s); opening the folder",
                                qUtf8Printable(reply.error().name()));
                         done(openFolderWith(opener, folder));
                     });
}

Status FreedesktopFileManager::openFolder(const fs::path& path) { return openFolderWith(opener_, absolutePath(path)); }

}  // namespace lumivid
