#include "core/composition/reel_composition.h"

#include <algorithm>
#include <cmath>

#include "core/media/ffmpeg_support.h"
#include "core/media/movie_limits.h"

namespace lumivid {

namespace {

// A stretch of sound or camera this short would be a click or a flash; it is left out.
constexpr double kMinMediaSeconds = 0.01;
// Slack for the floating-point sums of piece places when a time is matched to a piece.
constexpr double kTimeSlackSeconds = 1e-9;

std::optional<MediaRange> intersect(double a, double b, const MediaRange& range) {
    const double start = std::max(a, range.start);
    const double end = std::min(b, range.end);
    if (!(end > start)) return std::nullopt;
    return MediaRange{start, end};
}

// The pieces of one source movie: each map piece clipped to the movie's extent, shifted by
// `offset` (source time = movie time + offset), placed in step with the map at the output
// moment of its own first source second.
std::vector<CompositionPiece> layPieces(const TimeMap& map, const MediaRange& range, double offset, double minSeconds) {
    std::vector<CompositionPiece> pieces;
    const auto& mapPieces = map.pieces();
    for (std::size_t i = 0; i < mapPieces.size(); ++i) {
        const TimeMap::Piece& p = mapPieces[i];
        const auto clipped = intersect(p.src0 - offset, p.src1 - offset, range);
        if (!clipped || !(clipped->duration() > minSeconds)) continue;
        const double place = p.comp0 + (clipped->start + offset - p.src0) / p.rate;
        pieces.push_back(CompositionPiece{clipped->start, clipped->end, place, p.rate, static_cast<int>(i)});
    }
    return pieces;
}

}  // namespace

Result<ReelSources> ReelSources::probe(const Project& project, const std::function<bool()>& stopped) {
    ReelSources sources;
    sources.screenURL = project.rawURL();
    auto screenTracks = MovieTracks::load(sources.screenURL, stopped);
    if (!screenTracks) return screenTracks.error();
    if (!screenTracks->hasVideo) return Error{LumividCode::noVideoTrack, kNoVideoTrackMessage};
    if (!screenTracks->video) {
        return Error::fromLibrary(
            ErrorDomain::ffmpeg, AVERROR_INVALIDDATA,
            "The length of the video in \"" + sources.screenURL.filename().string() + "\" is unknown");
    }
    sources.screenRange = *screenTracks->video;
    sources.screenHasAlpha = screenTracks->videoHasAlpha;
    if (screenTracks->hasSound) {
        // A sound stream without an extent has nothing to play; the pictures stand alone.
        sources.soundRange = screenTracks->sound;
        sources.soundTrackEmpty = !screenTracks->sound.has_value();
    }

    sources.cameraOffset = project.info().cameraOffset;
    if (project.cameraAvailable()) {
        // A camera movie that cannot be read only costs the bubble, never the reel.
        auto cameraTracks = MovieTracks::load(project.cameraURL(), stopped);
        // ... but a camera movie too large to decode is refused like the recording, with its reason.
        if (!cameraTracks && isMovieTooLarge(cameraTracks.error())) return cameraTracks.error();
        if (cameraTracks && cameraTracks->hasVideo) {
            sources.cameraURL = project.cameraURL();
            sources.cameraRange = cameraTracks->video;
        }
    }
    return sources;
}

Result<ReelSources> ReelSourcesOnce::get(const Project& project) {
    const std::lock_guard lock(mutex_);
    // Another reel (a tool that reuses the object) is read afresh.
    if (!sources_ || folder_ != project.folder()) {
        sources_.emplace(ReelSources::probe(project));
        folder_ = project.folder();
    }
    return *sources_;
}

Result<ReelComposition> ReelComposition::build(const Project& project, const ProjectSettings& settings,
                                               const std::function<bool()>& stopped) {
    Result<ReelSources> sources = ReelSources::probe(project, stopped);
    if (!sources) return sources.error();
    return lay(*sources, settings);
}

ReelComposition ReelComposition::lay(const ReelSources& sources, const ProjectSettings& settings) {
    ReelComposition composition;
    composition.screenURL = sources.screenURL;
    composition.screenRange = sources.screenRange;
    composition.screenHasAlpha = sources.screenHasAlpha;
    composition.soundRange = sources.soundRange;
    composition.soundTrackEmpty = sources.soundTrackEmpty;
    composition.cameraURL = sources.cameraURL;
    composition.cameraRange = sources.cameraRange;
    composition.cameraOffset = sources.cameraOffset;
    // The reel begins at the first picture, wherever the movie's timeline starts (an MPEG-TS a
    // second or more in, a WebM a few milliseconds in), and ends with the last: source time 0
    // is raw.mov's screenRange.start. The sound keeps its place against the pictures, as a
    // player keeps it; what of it lies outside the picture's extent is left out.
    const double origin = composition.screenRange.start;
    composition.map = TimeMap(settings, composition.screenRange.duration());

    // The screen keeps every sliver the map keeps: the map already dropped what is too short.
    composition.screen = layPieces(composition.map, composition.screenRange, -origin, 0.0);
    if (composition.soundRange) {
        composition.sound = layPieces(composition.map, *composition.soundRange, -origin, kMinMediaSeconds);
    }
    if (composition.cameraRange) {
        composition.camera =
            layPieces(composition.map, *composition.cameraRange, composition.cameraOffset, kMinMediaSeconds);
    }
    composition.hasAudio = !composition.sound.empty();
    return composition;
}

std::optional<int> ReelComposition::mapPieceAt(double outputSeconds) const {
    const auto& pieces = map.pieces();
    if (pieces.empty()) return std::nullopt;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].comp0 + pieces[i].compDuration() > outputSeconds) {
            return static_cast<int>(i);
        }
    }
    return static_cast<int>(pieces.size()) - 1;
}

ShownFrame ReelComposition::shownAt(double outputSeconds) const {
    ShownFrame shown;
    shown.sourceSeconds = map.source(outputSeconds);
    const auto index = mapPieceAt(outputSeconds);
    if (!index) return shown;
    const double s = shown.sourceSeconds;
    const double movie = screenMovieTime(s);
    for (const auto& piece : screen) {
        if (piece.mapPiece != *index) continue;
        if (movie >= piece.sourceStart - kTimeSlackSeconds && movie <= piece.sourceEnd + kTimeSlackSeconds) {
            shown.screenSeconds = std::clamp(movie, piece.sourceStart, piece.sourceEnd);
            break;
        }
    }
    const double c = s - cameraOffset;
    for (const auto& piece : camera) {
        if (piece.mapPiece != *index) continue;
        // Half-open: the camera movie's end shows nothing, as a track's end does.
        if (c >= piece.sourceStart - kTimeSlackSeconds && c < piece.sourceEnd) {
            shown.cameraSeconds = std::max(c, piece.sourceStart);
            break;
        }
    }
    return shown;
}

double ReelComposition::screenMovieTime(double sourceSeconds) const { return sourceSeconds + screenRange.start; }

double ReelComposition::screenMovieTimeNear(double sourceSeconds) const {
    return std::clamp(screenMovieTime(sourceSeconds), screenRange.start, std::max(screenRange.start, screenRange.end));
}

std::optional<double> ReelComposition::screenTimeAt(double outputSeconds) const {
    return shownAt(outputSeconds).screenSeconds;
}

std::optional<double> ReelComposition::cameraTimeAt(double outputSeconds) const {
    return shownAt(outputSeconds).cameraSeconds;
}

}  // namespace lumivid
