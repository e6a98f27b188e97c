#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace lumivid {

// One movie a render of a reel wrote, as the reel's record lists it (see MovieNames). Its path
// alone proves nothing: a reel folder copied in a file manager, or a record received from
// someone, lists the paths of movies that copy never wrote. What the disk said of the movie once
// it was in place, and of the reel's folder that wrote it, tells that very file from any other.
struct RenderedMovie {
    // The movie as stat gave it, and the reel's folder. A copied folder is another inode than its
    // original (a rename keeps it); a movie edited or replaced since has another size, time or
    // inode.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t sizeBytes = 0;
        std::int64_t modifiedNs = 0;  // since the epoch
        std::uint64_t reelDevice = 0;
        std::uint64_t reelInode = 0;

        bool operator==(const Identity&) const = default;
    };

    std::string path;  // full
    // None for an entry of an older version, which stored the path alone, or one written by hand:
    // such an entry is kept, but never lets a render replace the file.
    std::optional<Identity> identity;

    bool operator==(const RenderedMovie&) const = default;

    // A path alone is stored as its text, as older versions stored every entry; with its identity,
    // as an object whose numbers are whole JSON numbers, exact to the last bit.
    nlohmann::json toJson() const;
    // Lenient, as the list is only a convenience: a text or an object with a "path" text reads;
    // an object whose identity lacks a number, or holds one that is not a whole number in range,
    // reads as the path alone. Anything else (an empty path, a number) reads as none.
    static std::optional<RenderedMovie> fromJson(const nlohmann::json& value);
};

// For nlohmann's conversions, so that a list of movies is written as `record[key] = movies`.
void to_json(nlohmann::json& out, const RenderedMovie& movie);

}  // namespace lumivid
