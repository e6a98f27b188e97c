#pragma once

#include <filesystem>
#include <functional>

#include "core/common/error.h"

namespace lumivid {

// The desktop's file manager ("Files").
class FileManager {
public:
    using Done = std::function<void(Status)>;

    FileManager() = default;
    virtual ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;
    FileManager(FileManager&&) = delete;
    FileManager& operator=(FileManager&&) = delete;

    // Shows the item selected in its folder; where no file manager offers that, opens the
    // folder that holds it. Fails only when neither works. The file manager may take its time
    // to answer, so the outcome comes later, on the calling thread's event loop, never before
    // this returns; `done` is dropped if this object goes first. Paths keep their bytes: a
    // folder whose name is not UTF-8 is shown as it is on the disk.
    virtual void showItem(const std::filesystem::path& path, Done done) = 0;
    // Opens a folder. The desktop's opener finds out only after it has started that nothing
    // opens folders here, so the outcome comes later too, as showItem's does.
    virtual void openFolder(const std::filesystem::path& path, Done done) = 0;
};

}  // namespace lumivid
