#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include <QString>

#include "core/common/error.h"
#include "core/export/write_failure.h"

namespace lumivid {

// Whether a render can write into its folder, found out before the first frame is drawn, and
// the words for a render that could not write, which always name the folder: a user told only
// "Writing failed." cannot tell where to make room or what to choose instead.
struct ExportFolderCheck {
    ExportFolderCheck() = delete;

    // The bytes free for this user on the disk that holds a folder; none when it cannot be told.
    using FreeBytes = WriteFailure::FreeBytes;

    // Below this a render could not write even its first second; the disk counts as full.
    static constexpr std::uintmax_t kLeastFreeBytes = WriteFailure::kLeastFreeBytes;

    // Refuses a relative folder, which only a hand-edited setting gives. Creates the folder when missing, then creates and removes a hidden file in it and looks
    // at the room left. Fails, naming the folder, when it cannot be created, cannot be written
    // or sits on a full disk. Nothing else is left behind.
    static Status check(const std::filesystem::path& folder, const FreeBytes& freeBytes);

    // A render's failure as the user reads it, in the words every render uses
    // (WriteFailure::explain): a full disk or a failed write names the folder (the render's own
    // message stays as the cause); any other failure is kept as it is.
    static Error explain(const Error& failure, const std::filesystem::path& folder, const FreeBytes& freeBytes);

    // What the file system says.
    static std::optional<std::uintmax_t> diskFreeBytes(const std::filesystem::path& folder);

    // The folder as the interface writes it: "~" for the home folder at its start.
    static QString shownFolder(const std::filesystem::path& folder);
};

}  // namespace lumivid
