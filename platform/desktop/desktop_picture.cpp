#include "platform/desktop/desktop_picture.h"

#include <cstdint>

#include <QDir>
#include <QImageReader>
#include <QSize>
#include <QUrl>

#include "platform/common/platform_log.h"
#include "platform/desktop/gio_desktop_settings.h"

namespace lumivid {

namespace {

// A desktop picture is drawn at most 1600 pixels a side; this is well above any real desktop
// picture (an 8K one decodes to about 130 MB) yet keeps a broken or hostile file from taking the
// memory. The same as Qt's default limit, but ours does not depend on the process-wide setting.
constexpr std::int64_t kMaxDecodedBytes = std::int64_t{256} * 1024 * 1024;
constexpr std::int64_t kBytesPerPixel = 4;

}  // namespace

std::optional<QString> desktopPictureFile(const std::string& uri) {
    if (uri.empty()) return std::nullopt;
    // Tolerant parsing: desktops sometimes store spaces unescaped.
    QUrl url(QString::fromStdString(uri), QUrl::TolerantMode);
    if (!url.isValid() || !url.isLocalFile()) return std::nullopt;
    // A file on another host would be read over the network, if at all. Qt turns any host,
    // localhost too, into a //host share path, so this machine's name is dropped first.
    if (!url.host().isEmpty() && url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
        return std::nullopt;
    }
    url.setHost(QString());
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return std::nullopt;
    return QDir::cleanPath(path);
}

QImage desktopPicture(DesktopSettings& settings) {
    const std::optional<std::string> uri = settings.pictureUri();
    if (!uri) return {};
    const std::optional<QString> file = desktopPictureFile(*uri);
    if (!file) return {};

    QImageReader reader(*file);
    // Photos from cameras keep their orientation in EXIF; the desktop shows them upright.
    reader.setAutoTransform(true);
    // Qt's own allocation limit is process-wide, so the size is checked here instead, from the
    // header, before anything is decoded.
    const QSize size = reader.size();
    if (size.isValid() && std::int64_t{size.width()} * size.height() * kBytesPerPixel > kMaxDecodedBytes) {
        qCWarning(lcPlatform) << "The desktop picture" << *file << "is too large to draw:" << size;
        return {};
    }
    QImage picture = reader.read();
    // No backdrop picture is no failure for the user, but the log says why it is missing.
    if (picture.isNull())
        qCWarning(lcPlatform) << "The desktop picture" << *file << "cannot be read:" << reader.errorString();
    return picture;
}

QImage currentDesktopPicture() {
    GioDesktopSettings settings;
    return desktopPicture(settings);
}

}  // namespace lumivid
