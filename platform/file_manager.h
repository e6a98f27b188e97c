#pragma once

#include <QString>

#include "core/common/error.h"

namespace lumivid {

// The desktop's file manager ("Files").
class FileManager {
public:
    FileManager() = default;
    virtual ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;
    FileManager(FileManager&&) = delete;
    FileManager& operator=(FileManager&&) = delete;

    // Shows the item selected in its folder; where no file manager offers that, opens the
    // folder that holds it. Fails only when neither works.
    virtual Status showItem(const QString& path) = 0;
    // Opens a folder.
    virtual Status openFolder(const QString& path) = 0;
};

}  // namespace lumivid
