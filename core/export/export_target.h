#pragma once

#include <filesystem>
#include <string_view>

#include "core/common/error.h"

namespace lumivid {

// Where a render writes while it runs: a hidden file beside the target, in the same folder so
// that the final rename never crosses file systems. The target itself is touched only by
// commit(), which replaces it in one step; until then an older file there stays as it was, and
// a render that fails or is stopped leaves it untouched. Dropping an uncommitted target
// removes the partial file.
class ExportTarget {
public:
    // Creates the target's folder with every missing parent. `extension` (".mp4", ".gif") ends
    // the partial file's name, since the movie writer picks its container by extension.
    static Result<ExportTarget> prepare(const std::filesystem::path& target,
                                        std::string_view extension);

    ExportTarget(ExportTarget&& other) noexcept;
    ExportTarget& operator=(ExportTarget&& other) noexcept;
    ExportTarget(const ExportTarget&) = delete;
    ExportTarget& operator=(const ExportTarget&) = delete;
    ~ExportTarget();

    const std::filesystem::path& partialPath() const { return partial_; }
    const std::filesystem::path& target() const { return target_; }

    // Renames the finished partial file over the target. On failure the target is as it was
    // and the partial file is removed.
    Status commit();
    // Removes the partial file now (also what the destructor does before a commit).
    void discard();

private:
    ExportTarget(std::filesystem::path target, std::filesystem::path partial);

    std::filesystem::path target_;
    std::filesystem::path partial_;  // empty once committed or discarded
};

}  // namespace lumivid
