#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "core/common/error.h"
#include "core/media/movie_tracks.h"
#include "core/model/project.h"

namespace lumivid {

// What a reel's movies hold, as far as laying them on a timeline needs: the screen movie's
// extent and sound, the camera movie's extent. Reading it opens the files; everything laid on
// top of it (ReelComposition::lay) is arithmetic, so a reel being edited reads its movies once.
struct ReelSources {
    std::filesystem::path screenURL;
    MediaRange screenRange;
    bool screenHasAlpha = false;
    std::optional<MediaRange> soundRange;
    // raw.mov has a sound stream that holds no sound: it states no extent (a microphone that
    // gave nothing leaves a track without packets). The reel plays without sound.
    bool soundTrackEmpty = false;
    // Set when the camera movie opened and has a video stream.
    std::optional<std::filesystem::path> cameraURL;
    std::optional<MediaRange> cameraRange;
    double cameraOffset = 0;

    // Opens raw.mov (and camera.mov when the reel has one) to read their stream lists and
    // extents; only what FFmpeg decodes to learn a stream's format is decoded, and `stopped`
    // is heard between its packets (see MovieTracks::load). Fails as ReelComposition::build does.
    static Result<ReelSources> probe(const Project& project, const std::function<bool()>& stopped = {});
};

// A reel's sources read once, by whichever thread asks first; the others wait for that read
// and share its result, a failure included: a movie that could not be read is not read again
// for every edit of the timeline.
class ReelSourcesOnce {
public:
    // A copy: the read is shared, the result handed out is the caller's own (a reference would
    // point into state another thread may replace once the lock is let go).
    Result<ReelSources> get(const Project& project);

private:
    std::mutex mutex_;
    std::optional<std::filesystem::path> folder_;
    std::optional<Result<ReelSources>> sources_;
};

}  // namespace lumivid
