#pragma once

#include <filesystem>
#include <memory>

#include "platform/file_manager.h"
#include "platform/screen_access.h"
#include "platform/trash.h"

namespace lumivid {

// What the library asks of the desktop. Tests hand in the platform's fakes.
struct LibraryServices {
    std::shared_ptr<ScreenAccess> screenAccess;
    std::shared_ptr<Trash> trash;
    std::shared_ptr<FileManager> fileManager;
    // Where finished thumbnails are kept between runs; empty keeps none.
    std::filesystem::path thumbnailCache;

    // The desktop's own services and the user's cache folder.
    static LibraryServices platform();
};

}  // namespace lumivid
