/*
 * Keeps thumbnails as JPEG files in one folder, each named by the SHA-1 of the project folder path
 * plus the size and modification time of its info and raw files. A change to either file therefore
 * gives a new name, and the old file is simply never found again. load() and store() both go
 * through fileFor(); without a name they neither read nor write.
 */
#include "app/library/thumbnail_cache.h"

#include <system_error>

#include <QCryptographicHash>
#include <QImageReader>
#include <QSaveFile>

namespace lumivid {

namespace {

// Size and modification time of a file, as text; empty when it cannot be read.
std::string stamp(const std::filesystem::path& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        return {};
    }
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) {
        return {};
    }
    // Text of the form "size:ticks"; the ticks are the file clock's raw count.
    return std::to_string(size) + ":" + std::to_string(time.time_since_epoch().count());
}

}  // namespace

ThumbnailCache::ThumbnailCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::optional<std::filesystem::path> ThumbnailCache::fileFor(const Project& project) const {
    // An empty folder turns the cache off.
    if (folder_.empty()) {
        return std::nullopt;
    }
    const std::string info = stamp(project.infoURL());
    const std::string movie = stamp(project.rawURL());
    // If either file cannot be read, the reel gets no cache entry at all.
    if (info.empty() || movie.empty()) {
        return std::nullopt;
    }
    const std::string identity = project.folder().string() + "\n" + info + "\n" + movie;
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(identity), QCryptographicHash::Sha1).toHex();
    return folder_ / (digest.toStdString() + ".jpg");
}

std::optional<QImage> ThumbnailCache::load(const Project& project) const {
    const auto file = fileFor(project);
    if (!file) {
        return std::nullopt;
    }
    QImageReader reader(QString::fromStdString(file->string()), "jpg");
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    // Loaded pictures come back premultiplied ARGB32.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void ThumbnailCache::store(const Project& project, const QImage& image) const {
    const auto file = fileFor(project);
    if (!file) {
        return;
    }
    std::error_code ignored;
    // Errors are ignored here; a folder that cannot be made makes the open below fail.
    std::filesystem::create_directories(folder_, ignored);
    // Written whole or not at all: a half-written picture would show as a grey card next run.
    QSaveFile out(QString::fromStdString(file->string()));
    // JPEG quality 88; commit only when both the open and the save succeed, otherwise QSaveFile
    // discards the partial file.
    if (out.open(QIODevice::WriteOnly) && image.save(&out, "jpg", 88)) {
        out.commit();
    }
}

}  // namespace lumivid
