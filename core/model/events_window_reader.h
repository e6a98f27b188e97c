#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "core/common/error.h"
#include "core/model/recording_events.h"

namespace lumivid {

// A stretch of source time, both ends included.
struct TimeSpan {
    double from = 0;
    double to = 0;
};

// Which rows of a pointer log a reader keeps: the pointer rows whose time lies in one of
// `cursor`, plus, for each of those spans, the nearest row before it and the nearest after it
// (the path runs between rows, so the pointer at a span's edges needs them); and the click rows
// whose time lies in one of `clicks`.
struct EventsWindow {
    std::vector<TimeSpan> cursor;
    std::vector<TimeSpan> clicks;
};

// Reads events.json a chunk at a time and keeps only the rows a window asks for, so a picture of
// one moment of an hours-long log holds a few hundred rows instead of millions, and never the
// file's text. The verdict on the file is the full reader's: the same record is required, and
// one malformed row anywhere refuses the whole file. Rows keep their first three numbers (the
// ones anything reads); rows without a time are dropped. Kept rows are in the order of the file.
class EventsWindowReader {
public:
    static constexpr std::size_t chunkBytes = 64 * 1024;

    // What a read held at its largest: the chunk, the rows kept and the row being read.
    struct Footprint {
        std::size_t bytesRead = 0;
        std::size_t peakBytesHeld = 0;
    };

    static Result<RecordingEvents> read(const std::filesystem::path& file, const EventsWindow& window,
                                        Footprint* footprint = nullptr);
};

}  // namespace lumivid
