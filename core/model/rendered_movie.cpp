/*
 * Converts a movie entry of a reel's record to and from JSON. toJson writes a bare path text when
 * no identity is known, otherwise an object holding the path and the identity's six whole numbers.
 * fromJson takes either form, and when an object's numbers are missing or out of range it keeps
 * the path and drops the identity. The number helpers read a value alike whether it is stored
 * unsigned, as parsed text gives it, or signed, as a record built in memory may.
 */
#include "core/model/rendered_movie.h"

#include <limits>

#include <nlohmann/json.hpp>

#include "core/common/json_helpers.h"

namespace lumivid {

namespace {

using nlohmann::json;

// Parsed text gives unsigned numbers for whole numbers from 0 up; a record built in memory may
// hold them signed.
std::optional<std::uint64_t> memberUnsigned(const json& object, std::string_view key) {
    const json* value = jsonMember(object, key);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    // A negative signed value, such as -1, reads as none instead of wrapping round to 2^64-1.
    if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    }
    return std::nullopt;
}

std::optional<std::int64_t> memberSigned(const json& object, std::string_view key) {
    const json* value = jsonMember(object, key);
    if (value == nullptr) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto number = value->get<std::uint64_t>();
        // An unsigned value above the signed maximum, such as 2^63, cannot fit the nanosecond
        // count and reads as none.
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) return value->get<std::int64_t>();
    return std::nullopt;
}

std::optional<RenderedMovie::Identity> identityOf(const json& object) {
    const auto device = memberUnsigned(object, "device");
    const auto inode = memberUnsigned(object, "inode");
    const auto size = memberUnsigned(object, "size");
    const auto modified = memberSigned(object, "modifiedNanoseconds");
    const auto reelDevice = memberUnsigned(object, "reelDevice");
    const auto reelInode = memberUnsigned(object, "reelInode");
    // One missing or unreadable number drops the whole identity, so the entry reads as its path
    // alone.
    if (!device || !inode || !size || !modified || !reelDevice || !reelInode) return std::nullopt;
    return RenderedMovie::Identity{*device, *inode, *size, *modified, *reelDevice, *reelInode};
}

}  // namespace

json RenderedMovie::toJson() const {
    // Without an identity the entry is the path text alone, the form older versions wrote for
    // every entry.
    if (!identity) return path;
    return json{{"path", path},
                {"device", identity->device},
                {"inode", identity->inode},
                {"size", identity->sizeBytes},
                {"modifiedNanoseconds", identity->modifiedNs},
                {"reelDevice", identity->reelDevice},
                {"reelInode", identity->reelInode}};
}

std::optional<RenderedMovie> RenderedMovie::fromJson(const json& value) {
    if (value.is_string()) {
        auto path = jsonString(value);
        // An empty path gives no entry, in either form.
        if (!path || path->empty()) return std::nullopt;
        return RenderedMovie{std::move(*path), std::nullopt};
    }
    if (!value.is_object()) return std::nullopt;
    auto path = memberString(value, "path");
    if (!path || path->empty()) return std::nullopt;
    // identityOf may give none here, and the entry is still kept with its path.
    return RenderedMovie{std::move(*path), identityOf(value)};
}

void to_json(json& out, const RenderedMovie& movie) { out = movie.toJson(); }

}  // namespace lumivid
