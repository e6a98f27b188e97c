#include "platform/freedesktop_file_manager.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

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

PlatformStatus FreedesktopFileManager::showItem(const QString& path) {
    const QFileInfo item(path);
    if (!item.exists()) return PlatformError{"The item no longer exists.", path.toStdString()};
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kObject, kService, "ShowItems");
        call << QStringList{QUrl::fromLocalFile(item.absoluteFilePath()).toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, kCallTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) return platformSuccess();
    }
    return openFolder(item.absolutePath());
}

PlatformStatus FreedesktopFileManager::openFolder(const QString& path) {
    if (!QFileInfo(path).isDir()) return PlatformError{"The folder no longer exists.", path.toStdString()};
    if (!opener_(QUrl::fromLocalFile(path)))
        return PlatformError{"The folder couldn’t be opened.", "no program opens " + path.toStdString()};
    return platformSuccess();
}

}  // namespace lumivid
