#include "platform/freedesktop_file_manager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

#include "platform/platform_log.h"

namespace lumivid {

namespace {

constexpr const char* kService = "org.freedesktop.FileManager1";
constexpr const char* kObject = "/org/freedesktop/FileManager1";
// A file manager that is slow to start still answers well within this.
constexpr int kCallTimeoutMs = 3000;

}  // namespace

FreedesktopFileManager::FreedesktopFileManager(Opener opener) : opener_(std::move(opener)) {
    if (!opener_) opener_ = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
}

Status FreedesktopFileManager::showItem(const QString& path) {
    const QFileInfo item(path);
    if (!item.exists()) return Error{ErrorDomain::platform, "The item no longer exists.", path.toStdString()};
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kService, "ShowItems");
        call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) return success();
        qCInfo(lcPlatform, "no file manager answered (%s); opening the folder", qUtf8Printable(reply.errorName()));
    }
    return openFolder(item.absolutePath());
}

Status FreedesktopFileManager::openFolder(const QString& path) {
    if (!QFileInfo(path).isDir())
        return Error{ErrorDomain::platform, "The folder no longer exists.", path.toStdString()};
    if (!opener_(QUrl::fromLocalFile(path)))
        return Error{ErrorDomain::platform, "The folder couldn’t be opened.", "no program opens " + path.toStdString()};
    return success();
}

}  // namespace lumivid
