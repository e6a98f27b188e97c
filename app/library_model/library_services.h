#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/common/error.h"
#include "core/model/project.h"
#include "core/model/recovery_copies.h"
#include "platform/desktop/file_manager.h"
#include "platform/desktop/desktop_handlers.h"
#include "platform/desktop/trash.h"
#include "platform/screen/screen_access.h"

namespace lumivid {

class SettingsStore;

// What the library asks of the desktop, and how much room its pictures may take. Tests hand in
// the platform's fakes.
struct LibraryServices {
    std::shared_ptr<ScreenAccess> screenAccess;
    std::shared_ptr<Trash> trash;
    std::shared_ptr<FileManager> fileManager;
    // Which kinds of file the desktop has a program for, so that "Show in Files" and "Open" are
    // offered only where they can work; none offers them everywhere.
    std::shared_ptr<DesktopHandlers> handlers;
    // Where finished thumbnails are kept between runs; empty keeps none.
    std::filesystem::path thumbnailCache;
    // The most the thumbnails kept between runs take on disk.
    std::uintmax_t thumbnailCacheBytes = 200ull * 1024 * 1024;
    // The most the pictures held in memory (thumbnails, scrub frames) take.
    std::size_t pictureMemoryBytes = 128ull * 1024 * 1024;
    // Writes a reel's new name into its project file and reads the reel back, on the library's
    // threads; without one, ReelSaves::writeName.
    std::function<Result<Project>(const Project& reel, const std::string& name)> writeName;
    // Where a new reel's zoom level and canvas are read ("defaultZoom", "defaultAspect"), at
    // every registration; without one, their defaults.
    SettingsStore* settings = nullptr;
    // Where the edits of saves that failed as the editor let a reel go are kept; the scans tell
    // them which reels hold a copy beside them, so that opening such a reel asks the user. None:
    // the scans look for no copy.
    std::optional<RecoveryCopies> recoveryCopies;

    // The desktop's own services and the user's cache folder, reading `settings`.
    static LibraryServices platform(SettingsStore& settings);
};

}  // namespace lumivid
