#pragma once

#include <filesystem>
#include <functional>
#include <optional>

namespace lumivid {

// What the library asks of the desktop, as plain functions so that tests hand in fakes.
struct LibraryServices {
    struct Trashed {
        bool moved = false;
        // Where the item went inside the Trash; none when the desktop did not say.
        std::optional<std::filesystem::path> location;
    };

    // Whether the screen may be recorded now.
    std::function<bool()> screenAccess;
    std::function<Trashed(const std::filesystem::path&)> moveToTrash;
    // Moves `trashed` back to `original`; false when it could not.
    std::function<bool(const std::filesystem::path& trashed, const std::filesystem::path& original)>
        restoreFromTrash;
    // Opens the file manager with `file` selected (or its folder).
    std::function<void(const std::filesystem::path& file)> showInFiles;

    // The desktop's own services.
    static LibraryServices platform();
};

}  // namespace lumivid
