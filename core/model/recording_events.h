#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/common/error.h"
#include "core/model/event_rows.h"

namespace lumivid {

// The pointer log stored as events.json. A well-formed row is [t, x, y]: source seconds and a
// position as fractions of the recorded area from its top-left corner. Rows of other lengths
// are kept; each consumer guards its own reads.
struct RecordingEvents {
    // One row as a caller builds it; stored rows are held flat (EventRows).
    using Row = std::vector<double>;

    int version = 1;
    double duration = 0;
    EventRows cursor;
    EventRows clicks;
    // The desktop drew the pointer into the recording's picture and told nothing of where it
    // was (a Wayland desktop whose screen sharing hands out no pointer positions): why such a
    // reel has no pointer rows. Written only when true.
    bool pointerInPicture = false;

    RecordingEvents() = default;
    RecordingEvents(double duration, std::vector<Row> cursor, std::vector<Row> clicks);

    // Version 1, no rows: the value of every failed read.
    static const RecordingEvents& empty();

    // Strict: any missing or mistyped key fails the whole record.
    static Result<RecordingEvents> fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    // events.json's bytes: compact JSON. Fails when a number is not finite.
    Result<std::string> encodeFile() const;
    // Well-formed JSON, then the strict record; fails on anything else.
    static Result<RecordingEvents> decodeFile(std::string_view bytes);
    // The same verdicts on the file at `path`, read `chunkBytes` at a time so that a long
    // recording's log is never held whole as text. Fails, as a whole read would, when the file
    // is missing, not a regular file or larger than `maxBytes`.
    static Result<RecordingEvents> readFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                            std::size_t chunkBytes = 64 * 1024);
};

}  // namespace lumivid
