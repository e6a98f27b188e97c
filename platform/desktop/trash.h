#pragma once

#include <filesystem>

#include "core/common/error.h"

namespace lumivid {

// The desktop's trash (the freedesktop.org one on Linux). Paths are bytes: a folder whose name
// is not valid UTF-8 is trashed and put back like any other.
class Trash {
public:
    Trash() = default;
    virtual ~Trash();
    Trash(const Trash&) = delete;
    Trash& operator=(const Trash&) = delete;
    Trash(Trash&&) = delete;
    Trash& operator=(Trash&&) = delete;

    // Moves a file or folder to the trash and returns where it is now. Fails, leaving the
    // item where it was, when it does not exist or could not be put in the trash.
    virtual Result<std::filesystem::path> moveToTrash(const std::filesystem::path& path) = 0;
    // Moves a trashed item (as moveToTrash returned it) back to `originalPath`, creating the
    // missing parent folders, and forgets its trash record. Refuses to overwrite.
    virtual Status restore(const std::filesystem::path& trashedPath, const std::filesystem::path& originalPath) = 0;
};

}  // namespace lumivid
