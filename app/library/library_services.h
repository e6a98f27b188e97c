#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/common/error.h"
#include "core/model/project.h"
#include "platform/desktop/file_manager.h"
#include "platform/desktop/trash.h"
#include "platform/screen/screen_access.h"

namespace lumivid {

// What the library asks of the desktop, and how much room its pictures may take. Tests hand in
// the platform's fakes.
struct LibraryServices {
    std::shared_ptr<ScreenAccess> screenAccess;
    std::shared_ptr<Trash> trash;
    std::shared_ptr<FileManager> fileManager;
    // Where finished thumbnails are kept between runs; empty keeps none.
    std::filesystem::path thumbnailCache;
    // The most the thumbnails kept between runs take on disk.
    std::uintmax_t thumbnailCacheBytes = 200ull * 1024 * 1024;
    // The most the pictures held in memory (thumbnails, scrub frames) take.
    std::size_t pictureMemoryBytes = 128ull * 1024 * 1024;
    // Writes a reel's new name into its project file and reads the reel back, on the library's
    // threads; without one, Library::writeName.
    std::function<Result<Project>(const Project& reel, const std::string& name)> writeName;

    // The desktop's own services and the user's cache folder.
    static LibraryServices platform();
};

}  // namespace lumivid
