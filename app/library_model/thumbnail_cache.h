#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <QImage>

#include "app/library_model/library_services.h"
#include "core/model/project.h"

namespace lumivid {

// Finished thumbnails kept on disk between runs, one JPEG per reel, named
// "<reel>-<stamp>.jpg": <reel> stands for the reel's folder, <stamp> for what the picture shows
// (the movie's size and time, the recording's shape and the settings that draw its moment). A saved
// change gives a new stamp, so the reel's picture is made anew, and storing it removes the file
// it replaces. The folder stays under a size limit: the files used least recently go first (read
// or written in this run; written, for files of earlier runs). One object is shared by the
// threads that make thumbnails; its list of the folder's files is behind a lock.
class ThumbnailCache {
public:
    // An empty folder keeps nothing.
    explicit ThumbnailCache(std::filesystem::path folder,
                            std::uintmax_t limitBytes = LibraryServices{}.thumbnailCacheBytes);

    // The moment of a reel of `duration` seconds its thumbnail shows.
    static double thumbnailTime(double duration);

    // The reel's picture as it is on disk now, which then counts as just used.
    std::optional<QImage> load(const Project& project);
    bool contains(const Project& project) const;
    void store(const Project& project, const QImage& image);
    // Removes every picture of the reel in `reelFolder`, which may be gone already: a reel
    // deleted takes its thumbnail with it.
    void remove(const std::filesystem::path& reelFolder);
    // The cache file of the reel as it is now; none when its movie cannot be read.
    std::optional<std::filesystem::path> fileFor(const Project& project) const;
    // What the cache's files take on disk.
    std::uintmax_t bytes();
    const std::filesystem::path& folder() const { return folder_; }

private:
    struct File {
        std::uintmax_t bytes = 0;
        std::filesystem::file_time_type used;
    };

    // Lists the folder once (removing pictures named as older versions named them). Locked.
    void ensureIndex();
    void forget(const std::string& name);
    // Removes the files used least recently until the folder is under the limit. Locked.
    void trim();

    std::filesystem::path folder_;
    std::uintmax_t limit_;
    std::mutex mutex_;
    std::optional<std::map<std::string, File>> index_;
    std::uintmax_t total_ = 0;
};

}  // namespace lumivid
