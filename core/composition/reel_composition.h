#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/common/error.h"
#include "core/composition/shown_frame.h"
#include "core/composition/reel_sources.h"
#include "core/composition/time_map.h"
#include "core/media/movie_tracks.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"

namespace lumivid {

// One stretch of a source movie laid on the output timeline: the movie's own seconds
// [sourceStart, sourceEnd) play from output second outputStart at `rate`.
struct CompositionPiece {
    double sourceStart = 0;
    double sourceEnd = 0;
    double outputStart = 0;
    double rate = 1;
    int mapPiece = 0;  // index of the time map's piece it belongs to

    double outputDuration() const { return (sourceEnd - sourceStart) / rate; }
    double outputEnd() const { return outputStart + outputDuration(); }
    bool operator==(const CompositionPiece&) const = default;
};

// The playable form of a reel for one timeline (trims, cuts, speeds): which stretches of the
// screen movie, its sound and the camera movie play when, and the time map that relates every
// output time to its source time. Source time runs from the screen movie's first picture
// (source second 0 is raw.mov's second screenRange.start) to its last. A plain value that
// refers to the movies and holds no decoder; players and writers open their own readers over
// it (ReelCompositor, CompositionSound), so any number of them can work from one value at once.
//
// Every piece follows the map exactly, so a frame's pictures and its sound are always those
// of map.source(outputTime); the map, not the pieces, is what callers convert times with.
struct ReelComposition {
    std::filesystem::path screenURL;
    // Set when the reel's camera movie opened and has a video stream: the camera track exists,
    // though it may hold no pieces (its extent unknown, or nothing of it overlaps the kept
    // material).
    std::optional<std::filesystem::path> cameraURL;
    MediaRange screenRange;
    // Screen recordings are opaque; the drawing takes a faster path for opaque pictures.
    bool screenHasAlpha = false;
    std::optional<MediaRange> soundRange;   // set when raw.mov has sound
    bool soundTrackEmpty = false;           // raw.mov's sound stream holds no sound (ReelSources)
    std::optional<MediaRange> cameraRange;  // set when the camera movie's extent is known
    double cameraOffset = 0;                // camera-movie time c shows source time c + cameraOffset

    std::vector<CompositionPiece> screen;  // on raw.mov's own timeline
    std::vector<CompositionPiece> sound;   // on raw.mov's own timeline
    std::vector<CompositionPiece> camera;  // on the camera movie's timeline
    bool hasAudio = false;                 // a sound track with at least one piece
    TimeMap map;

    // Opens raw.mov (and camera.mov when the reel has a camera) only to read their stream
    // lists and extents; no picture or sound is decoded but what FFmpeg decodes to learn a
    // stream's format. Of the settings only the trims, cuts and speeds matter. Fails with
    // the media error when raw.mov cannot be read, or with
    // Lumivid 2 "The recording has no video track." when it has no video. A camera movie that
    // cannot be read is no error: the composition has no camera. `stopped` as for
    // ReelSources::probe.
    static Result<ReelComposition> build(const Project& project, const ProjectSettings& settings,
                                         const std::function<bool()>& stopped = {});
    // The same from sources already read: no file is opened.
    static ReelComposition lay(const ReelSources& sources, const ProjectSettings& settings);

    double duration() const { return map.compDuration(); }
    bool hasCamera() const { return cameraURL.has_value(); }

    // Index of the map piece that plays at `outputSeconds`, chosen as map.source() chooses it;
    // none for a map without pieces.
    std::optional<int> mapPieceAt(double outputSeconds) const;
    // What shows at `outputSeconds`: the one mapping from an output time to the pictures of
    // the frame, which the export, the stills and the player all go through, so they show the
    // same source frame for the same time.
    ShownFrame shownAt(double outputSeconds) const;
    // The second of raw.mov whose picture shows at `outputSeconds` (shownAt's screen part).
    std::optional<double> screenTimeAt(double outputSeconds) const;
    // The second of raw.mov's own timeline at source second `sourceSeconds`.
    double screenMovieTime(double sourceSeconds) const;
    // The same, kept inside the screen movie's picture: where a still stands in for a moment
    // the screen track holds no picture of, it shows the nearest one.
    double screenMovieTimeNear(double sourceSeconds) const;
    // The second of camera.mov that shows at `outputSeconds` (shownAt's camera part).
    std::optional<double> cameraTimeAt(double outputSeconds) const;
};

// Text of the LumividCode::noVideoTrack error.
inline constexpr const char* kNoVideoTrackMessage = "The recording has no video track.";

}  // namespace lumivid
