/*
 * Reserves a hidden path beside a render's target and later moves the finished file onto the
 * target. prepare creates the folder and picks the name, commit renames the file, and discard or
 * the destructor deletes whatever sits at the partial path. An empty partial path means there is
 * nothing left to remove, which is why moves empty the source and commit clears it.
 */
#include "core/export/export_target.h"

#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace lumivid {

namespace {

constexpr const char* kFileSystemDomain = "FileSystem";

// Eight hex digits from one 32-bit draw, e.g. 0x1a2b gives "00001a2b", so renders of the same
// target are unlikely to share a partial name; nine chars leave room for the terminator.
std::string randomTag() {
    std::random_device device;
    char text[9] = {};
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(device()));
    return text;
}

Error fileSystemError(const std::error_code& code, const std::string& what) {
    return Error{kFileSystemDomain, code.value(), what + ": " + code.message()};
}

}  // namespace

Result<ExportTarget> ExportTarget::prepare(const std::filesystem::path& target,
                                           std::string_view extension) {
    const std::filesystem::path absolute = std::filesystem::absolute(target);
    const std::filesystem::path folder = absolute.parent_path();
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) return fileSystemError(code, "Couldn’t create the folder “" + folder.string() + "”");
    // For example, target "/m/clip.mp4" with ".mp4" gives "/m/.clip.mp4.00001a2b.partial.mp4": the
    // leading dot hides it and the container extension stays last.
    const std::string name = "." + absolute.filename().string() + "." + randomTag() + ".partial" +
                             std::string(extension);
    return ExportTarget(absolute, folder / name);
}

ExportTarget::ExportTarget(std::filesystem::path target, std::filesystem::path partial)
    : target_(std::move(target)), partial_(std::move(partial)) {}

// exchange leaves the moved-from partial_ empty, so its destructor removes nothing.
ExportTarget::ExportTarget(ExportTarget&& other) noexcept
    : target_(std::move(other.target_)), partial_(std::exchange(other.partial_, {})) {}

ExportTarget& ExportTarget::operator=(ExportTarget&& other) noexcept {
    if (this != &other) {
        // Drops this object's own uncommitted file before taking over the other's.
        discard();
        target_ = std::move(other.target_);
        partial_ = std::exchange(other.partial_, {});
    }
    return *this;
}

ExportTarget::~ExportTarget() { discard(); }

void ExportTarget::discard() {
    if (partial_.empty()) return;
    std::error_code ignored;
    // Removal errors are swallowed because discard also runs from the destructor and from commit's
    // failure path, where nothing can report them.
    std::filesystem::remove(partial_, ignored);
    partial_.clear();
}

Status ExportTarget::commit() {
    std::error_code code;
    // Both paths share one folder, as prepare arranges, so the rename replaces an existing target
    // in one step.
    std::filesystem::rename(partial_, target_, code);
    if (code) {
        discard();
        return fileSystemError(code, "Couldn’t save “" + target_.string() + "”");
    }
    // Cleared so that the destructor has nothing left to remove.
    partial_.clear();
    return success();
}

}  // namespace lumivid
