#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/desktop/trash.h"

namespace lumivid {

// A trash in a folder the test chooses: items are really moved there (with a number when the
// name is taken) and back, so the library's tests see the folder leave and return.
// `failure` makes the next moves fail without touching anything.
class FakeTrash final : public Trash {
public:
    explicit FakeTrash(std::filesystem::path trashFolder) : folder_(std::move(trashFolder)) {}

    Result<std::filesystem::path> moveToTrash(const std::filesystem::path& path) override {
        namespace fs = std::filesystem;
        if (failure) return *failure;
        std::error_code error;
        if (!fs::exists(path, error)) return Error{ErrorDomain::platform, "The item no longer exists.", path.string()};
        fs::create_directories(folder_, error);
        fs::path target = folder_ / path.filename();
        for (int n = 2; fs::exists(target, error); ++n) {
            target = folder_ / (path.filename().native() + "." + std::to_string(n));
        }
        fs::rename(path, target, error);
        if (error) return Error{ErrorDomain::platform, "The item couldn’t be moved to the Trash.", path.string()};
        trashed.push_back(target);
        return target;
    }
    Status restore(const std::filesystem::path& trashedPath, const std::filesystem::path& originalPath) override {
        namespace fs = std::filesystem;
        ++restores;
        std::error_code error;
        if (fs::exists(originalPath, error))
            return Error{ErrorDomain::platform, "An item with that name already exists.", originalPath.string()};
        fs::create_directories(originalPath.parent_path(), error);
        fs::rename(trashedPath, originalPath, error);
        if (error) return Error{ErrorDomain::platform, "The item couldn’t be put back.", trashedPath.string()};
        return success();
    }

    std::optional<Error> failure;
    std::vector<std::filesystem::path> trashed;
    int restores = 0;

private:
    std::filesystem::path folder_;
};

}  // namespace lumivid
