#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/common/error.h"

namespace lumivid {

// Why a render could not write its file, said the same way wherever a render runs (the Render
// sheet, the headless render): the place by its name and what to do instead. A user told only
// "Writing failed.", or the name of the hidden file the render writes into, cannot tell where
// to make room or what to choose instead. The render's own message stays as the cause.
struct WriteFailure {
    WriteFailure() = delete;

    // The bytes free for this user on the disk that holds a folder; none when it cannot be told.
    using FreeBytes = std::function<std::optional<std::uintmax_t>(const std::filesystem::path&)>;

    // Below this a render could not write even its first second; the disk counts as full.
    static constexpr std::uintmax_t kLeastFreeBytes = 1024 * 1024;

    // How a render's words name its place and the way to another.
    struct Wording {
        std::string folder;     // the folder as the user knows it: "the export folder “~/Videos”"
        std::string file;       // the file being written, "“Demo.mp4”"; empty where it goes unsaid
        std::string elsewhere;  // the end of "…, or choose another folder with Change…", with its stop
    };

    // The words for each kind of failure, `cause` kept underneath.
    static Error diskFull(const Wording& wording, std::string cause);
    static Error notWritable(const Wording& wording, std::string cause);

    // A render's failure as the user reads it. The folder is blamed only when it is the
    // problem, as it is now: gone, refusing a new file (read-only, no permission) or on a full
    // disk; those failures name the folder (and the file, where the wording has one). A disk
    // that ran out of room while the movie grew is said so too. Any other failure says its own
    // cause: one the file system gave for the movie itself names it with the system's reason;
    // one of reading the reel, its sound or the encoder is kept as it is.
    static Error explain(const Error& failure, const std::filesystem::path& folder, const FreeBytes& freeBytes,
                         const Wording& wording);
    // What is wrong with `folder` as a place for a render's file, found by making (and removing)
    // a hidden file there and by its free room; none when it takes files. `cause` goes under
    // the words.
    static std::optional<Error> folderProblem(const std::filesystem::path& folder, const FreeBytes& freeBytes,
                                              const Wording& wording, const std::string& cause);

    // The disk holding `folder` has less than kLeastFreeBytes free, by `freeBytes`.
    static bool isFull(const std::filesystem::path& folder, const FreeBytes& freeBytes);
    // What the file system says.
    static std::optional<std::uintmax_t> diskFreeBytes(const std::filesystem::path& folder);
};

}  // namespace lumivid
