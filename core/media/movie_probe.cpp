/*
 * Opens a movie once and reports its first real video stream's displayed size, whether it has
 * sound, its length, and the picture and sound ranges MovieTracks gives. The length is the
 * container's when known, else the longest video or audio stream's.
 */
#include "core/media/movie_probe.h"

#include <algorithm>

#include "core/media/ffmpeg_support.h"

namespace lumivid {

namespace {

double streamDurationSeconds(const AVStream& stream) {
    // Unknown or non-positive durations count as 0, so they never win the maximum. For example,
    // 900000 ticks at 1/90000 gives 10 s.
    if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0) return 0;
    return static_cast<double>(stream.duration) * av_q2d(stream.time_base);
}

}  // namespace

Result<MovieProbe> probeMovie(const std::filesystem::path& path) {
    auto opened = openMovieInput(path);
    if (!opened) return opened.error();
    const AVFormatContext& input = **opened;

    MovieProbe probe;
    double longestStreamSeconds = 0;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        const AVCodecParameters& codec = *stream.codecpar;
        // A cover picture in a sound file is a video stream in FFmpeg's eyes, not a movie.
        const bool isPicture = (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        if (codec.codec_type == AVMEDIA_TYPE_VIDEO && !isPicture) {
            // Only the first video stream sets the size; later ones count only toward the longest
            // duration.
            if (!probe.hasVideo) {
                probe.hasVideo = true;
                // The size the movie is shown at: a stream stored sideways is turned upright.
                const bool sideways = displayQuarterTurns(stream) % 2 == 1;
                // One or three quarter turns swap the sides: 1920x1080 stored with one turn
                // reports 1080x1920.
                probe.width = sideways ? codec.height : codec.width;
                probe.height = sideways ? codec.width : codec.height;
            }
        } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
            probe.hasAudio = true;
        } else {
            // Cover pictures, subtitles and data streams are skipped, so they take no part in the
            // duration.
            continue;
        }
        longestStreamSeconds = std::max(longestStreamSeconds, streamDurationSeconds(stream));
    }

    if (input.duration != AV_NOPTS_VALUE && input.duration > 0) {
        // AV_TIME_BASE counts microseconds, so 12500000 gives 12.5 s.
        probe.durationSeconds = static_cast<double>(input.duration) / AV_TIME_BASE;
    } else {
        probe.durationSeconds = longestStreamSeconds;
    }
    const MovieTracks tracks = MovieTracks::of(input);
    probe.picture = tracks.video;
    probe.sound = tracks.sound;
    return probe;
}

bool movieHasSound(const std::filesystem::path& path) {
    const auto probe = probeMovie(path);
    // A movie that fails to probe reads as having no sound.
    return probe && probe->hasAudio;
}

}  // namespace lumivid
