#include "platform/freedesktop_file_manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>

#include "platform/platform_log.h"

namespace lumivid {

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObject = "/org/freedesktop/FileManager1";
// A file manager that is slow to start still answers well within this.
constexpr int kCallTimeoutMs = 3000;

Status openFolderWith(const FreedesktopFileManager::Opener& opener, const QString& path) {
    if (!QFileInfo(path).isDir())
        return Error{ErrorDomain::platform, "The folder no longer exists.", path.toStdString()};
    if (!opener(QUrl::fromLocalFile(path)))
        return Error{ErrorDomain::platform, "The folder couldn’t be opened.", "no program opens " + path.toStdString()};
    return success();
}

}  // namespace

FreedesktopFileManager::FreedesktopFileManager(Opener opener)
    : opener_(std::move(opener)), calls_(std::make_unique<QObject>()) {
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

FreedesktopFileManager::~FreedesktopFileManager() = default;

void FreedesktopFileManager::showItem(const QString& path, Done done) {
    const QFileInfo item(path);
    const auto answer = [this, done](Status status) {
        QMetaObject::invokeMethod(
            calls_.get(), [done, status] { done(status); }, Qt::QueuedConnection);
    };
    if (!item.exists()) {
        answer(Error{ErrorDomain::platform, "The item no longer exists.", path.toStdString()});
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        answer(openFolderWith(opener_, item.absolutePath()));
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kService, "ShowItems");
    call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString()} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), calls_.get());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [opener = opener_, folder = item.absolutePath(), done](QDBusPendingCallWatcher* finished) {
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

Status FreedesktopFileManager::openFolder(const QString& path) { return openFolderWith(opener_, path); }

}  // namespace lumivid
