#include "app/library_model/thumbnail_cache.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>

#include <nlohmann/json.hpp>

#include "app/log/app_log.h"
#include "core/common/atomic_file.h"

namespace lumivid {

namespace {

constexpr std::size_t kHashLength = 40;

std::string sha1(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha1).toHex().toStdString();
}

std::string reelPart(const std::filesystem::path& reelFolder) { return sha1(reelFolder.string()); }
std::string reelPart(const Project& project) { return reelPart(project.folder()); }

// Zooms this far from the picture's moment cannot reach it: a zoom eases in and out over well
// under this.
constexpr double kThumbnailZoomReachSeconds = 5.0;

// Counts up when thumbnails are drawn another way (2: the camera bubble clear of the length
// badge), so the pictures drawn the earlier way are made anew.
constexpr int kThumbnailDrawing = 2;

// What the picture shows, and nothing more: the movie's identity (its size and time), the
// recording's shape and the settings that draw the moment the picture is taken at. A still is
// taken from the whole recording, so the splits, trims, cuts and speeds change nothing in it,
// and only the zooms near its moment count. Read from the record, never by encoding it whole:
// a reel of many thousands of shots must not cost a project file's worth of text per picture.
// Empty when the movie cannot be read or the settings not encoded.
std::string stampPart(const Project& project) {
    std::error_code error;
    const auto size = std::filesystem::file_size(project.rawURL(), error);
    if (error) {
        return {};
    }
    const auto time = std::filesystem::last_write_time(project.rawURL(), error);
    if (error) {
        return {};
    }
    const ProjectInfo& info = project.info();
    ProjectSettings drawn = info.settings;
    drawn.splits.clear();
    drawn.cuts.clear();
    drawn.speeds.clear();
    drawn.trimStart = ProjectSettings{}.trimStart;
    drawn.trimEnd = ProjectSettings{}.trimEnd;
    const double moment = ThumbnailCache::thumbnailTime(info.duration);
    std::erase_if(drawn.zooms, [moment](const ZoomSegment& zoom) {
        return zoom.end < moment - kThumbnailZoomReachSeconds || zoom.start > moment + kThumbnailZoomReachSeconds;
    });
    const auto settings = drawn.toJson();
    if (!settings) {
        return {};
    }
    std::string shape = std::to_string(info.duration) + ":" + std::to_string(info.width) + "x" +
                        std::to_string(info.height) + ":" + (info.hasCamera ? "camera@" : "-@") +
                        std::to_string(info.cameraOffset);
    return sha1(std::to_string(kThumbnailDrawing) + "\n" + settings->dump() + "\n" + shape + "\n" +
                std::to_string(size) + ":" +
                std::to_string(time.time_since_epoch().count()));
}

bool isHex(const std::string& text, std::size_t from, std::size_t length) {
    return std::all_of(text.begin() + std::ptrdiff_t(from), text.begin() + std::ptrdiff_t(from + length),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// "<40 hex>-<40 hex>.jpg"
bool isPictureName(const std::string& name) {
    return name.size() == 2 * kHashLength + 5 && name[kHashLength] == '-' && name.ends_with(".jpg") &&
           isHex(name, 0, kHashLength) && isHex(name, kHashLength + 1, kHashLength);
}

}  // namespace

double ThumbnailCache::thumbnailTime(double duration) { return std::min(duration, std::max(0.35 * duration, 0.5)); }

ThumbnailCache::ThumbnailCache(std::filesystem::path folder, std::uintmax_t limitBytes)
    : folder_(std::move(folder)), limit_(limitBytes) {}

std::optional<std::filesystem::path> ThumbnailCache::fileFor(const Project& project) const {
    if (folder_.empty()) {
        return std::nullopt;
    }
    const std::string stamp = stampPart(project);
    if (stamp.empty()) {
        return std::nullopt;
    }
    return folder_ / (reelPart(project) + "-" + stamp + ".jpg");
}

void ThumbnailCache::ensureIndex() {
    if (index_) {
        return;
    }
    index_.emplace();
    total_ = 0;
    std::error_code error;
    std::filesystem::directory_iterator it(folder_, error);
    for (const std::filesystem::directory_iterator end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code entryError;
        if (name.starts_with('.') || !it->is_regular_file(entryError)) {
            // Hidden: a picture another thread is writing under its temporary name.
            continue;
        }
        if (!isPictureName(name)) {
            // Older versions named a reel's picture by one hash and never removed it.
            if (name.ends_with(".jpg")) {
                std::error_code ignored;
                std::filesystem::remove(it->path(), ignored);
            }
            continue;
        }
        File file;
        file.bytes = it->file_size(entryError);
        file.used = it->last_write_time(entryError);
        if (entryError) {
            continue;
        }
        total_ += file.bytes;
        (*index_)[name] = file;
    }
}

void ThumbnailCache::forget(const std::string& name) {
    const auto it = index_->find(name);
    if (it == index_->end()) {
        return;
    }
    total_ -= it->second.bytes;
    index_->erase(it);
}

void ThumbnailCache::trim() {
    if (total_ <= limit_) {
        return;
    }
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> byAge;
    byAge.reserve(index_->size());
    for (const auto& [name, file] : *index_) {
        byAge.emplace_back(file.used, name);
    }
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [used, name] : byAge) {
        if (total_ <= limit_) {
            break;
        }
        std::error_code ignored;
        std::filesystem::remove(folder_ / name, ignored);
        forget(name);
    }
}

std::optional<QImage> ThumbnailCache::load(const Project& project) {
    const auto file = fileFor(project);
    if (!file) {
        return std::nullopt;
    }
    // Read by the path's bytes: a cache folder whose name is not UTF-8 would not survive a QString.
    const auto bytes = readWholeFile(*file);
    if (!bytes) {
        return std::nullopt;
    }
    QByteArray data = QByteArray::fromStdString(*bytes);
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "jpg");
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    {
        // Used now, for this run's ordering; the next run orders by the files' write times
        // (touching the file on every read would cost a write to the disk per picture).
        const std::lock_guard lock(mutex_);
        ensureIndex();
        if (const auto it = index_->find(file->filename().string()); it != index_->end()) {
            it->second.used = std::filesystem::file_time_type::clock::now();
        }
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool ThumbnailCache::contains(const Project& project) const {
    const auto file = fileFor(project);
    std::error_code error;
    return file && std::filesystem::is_regular_file(*file, error);
}

void ThumbnailCache::store(const Project& project, const QImage& image) {
    const auto file = fileFor(project);
    if (!file) {
        return;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "jpg", 88)) {
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    // Written whole or not at all: a half-written picture would show as a grey card next run.
    const Status written = writeFileAtomically(*file, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!written) {
        qCWarning(libraryLog).noquote() << "A thumbnail could not be kept:"
                                        << QString::fromStdString(written.error().describe());
        return;
    }
    const std::lock_guard lock(mutex_);
    ensureIndex();
    const std::string name = file->filename().string();
    forget(name);
    (*index_)[name] = File{std::uintmax_t(bytes.size()), std::filesystem::file_time_type::clock::now()};
    total_ += std::uintmax_t(bytes.size());
    // The files it replaces: the same reel's pictures of earlier stamps.
    const std::string reel = name.substr(0, kHashLength + 1);
    std::vector<std::string> replaced;
    for (auto it = index_->lower_bound(reel); it != index_->end() && it->first.starts_with(reel); ++it) {
        if (it->first != name) {
            replaced.push_back(it->first);
        }
    }
    for (const std::string& old : replaced) {
        std::filesystem::remove(folder_ / old, ignored);
        forget(old);
    }
    trim();
}

void ThumbnailCache::remove(const std::filesystem::path& reelFolder) {
    if (folder_.empty()) {
        return;
    }
    const std::lock_guard lock(mutex_);
    ensureIndex();
    const std::string reel = reelPart(reelFolder) + "-";
    std::vector<std::string> pictures;
    for (auto it = index_->lower_bound(reel); it != index_->end() && it->first.starts_with(reel); ++it) {
        pictures.push_back(it->first);
    }
    for (const std::string& picture : pictures) {
        std::error_code ignored;
        std::filesystem::remove(folder_ / picture, ignored);
        forget(picture);
    }
}

std::uintmax_t ThumbnailCache::bytes() {
    const std::lock_guard lock(mutex_);
    ensureIndex();
    return total_;
}

}  // namespace lumivid
