#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/error.h"
#include "core/model/recording_events.h"
#include "core/recording/pause_clock.h"

namespace lumivid {

// What a recording writes beside raw.mov while it runs, so a recording cut short by a crash
// or a kill still becomes a reel with its name, its camera and its pointer log. One record a
// line, fields apart by a space, numbers as C writes them; a line counts only once its end
// of line is on disk and every field reads, so a record torn by the crash is skipped and
// never spoils the ones before it. The normal stop removes the file once events.json and
// project.json are written; whoever finds one next to a movie finds an interrupted recording.
struct RecordingJournal {
    using Row = RecordingEvents::Row;

    static constexpr std::string_view kFileName = "recording.journal";
    static std::filesystem::path pathIn(const std::filesystem::path& folder) { return folder / kFileName; }

    std::string name;
    bool camera = false;      // a camera was opened for the recording
    bool microphone = false;  // a microphone was opened for the recording
    // The first frame's re-timed host time, the events' origin; absent when no frame came.
    std::optional<double> firstFrameHost;
    std::optional<double> cameraOffset;  // camera.mov's start on raw.mov's timeline
    PauseClock pauses;
    std::vector<Row> samples;  // host time, then the position as fractions of the area
    std::vector<Row> clicks;

    // The records, each without its end of line.
    static std::string header();
    static std::string nameRecord(std::string_view name);
    static std::string devicesRecord(bool camera, bool microphone);
    static std::string firstFrameRecord(double host);
    static std::string cameraRecord(double offset);
    static std::string pauseRecord(double host);
    static std::string resumeRecord(double host);
    static std::string sampleRecord(const Row& row);
    static std::string clickRecord(const Row& row);

    // Reads what the lines say; fails only when the bytes do not begin with the header.
    static Result<RecordingJournal> parse(std::string_view bytes);
    // Fails when the file is missing, unreadable or not a journal.
    static Result<RecordingJournal> read(const std::filesystem::path& path);

    // The pointer log on the movie's clock, as the normal stop makes it, for a movie of
    // `duration` seconds; empty when no frame was recorded.
    RecordingEvents events(double duration) const;
};

}  // namespace lumivid
