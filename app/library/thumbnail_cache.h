#pragma once

#include <filesystem>
#include <optional>

#include <QImage>

#include "core/model/project.h"

namespace lumivid {

// Finished thumbnails kept on disk between runs, one JPEG per reel in the cache folder. The
// file's name carries the reel's folder and the sizes and times of its project file and movie,
// so any save or a replaced movie misses the cache and renders afresh. Used from any thread.
class ThumbnailCache {
public:
    // An empty folder keeps nothing.
    explicit ThumbnailCache(std::filesystem::path folder);

    std::optional<QImage> load(const Project& project) const;
    void store(const Project& project, const QImage& image) const;
    // The cache file of the reel as it is on disk now; none when the reel cannot be read.
    std::optional<std::filesystem::path> fileFor(const Project& project) const;

private:
    std::filesystem::path folder_;
};

}  // namespace lumivid
