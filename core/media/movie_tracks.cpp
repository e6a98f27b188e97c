#include "core/media/movie_tracks.h"

#include "core/media/ffmpeg_support.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace lumivid {

namespace {

// The stream's own start and length; the container's length stands in when the stream states
// none (some muxers only write it once, at the top).
std::optional<MediaRange> rangeOf(const AVFormatContext& input, const AVStream& stream) {
    const double timeBase = av_q2d(stream.time_base);
    const double start = stream.start_time != AV_NOPTS_VALUE ? static_cast<double>(stream.start_time) * timeBase : 0.0;
    double duration = 0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        duration = static_cast<double>(stream.duration) * timeBase;
    } else if (input.duration != AV_NOPTS_VALUE && input.duration > 0) {
        duration = static_cast<double>(input.duration) / AV_TIME_BASE - start;
    }
    if (!(duration > 0)) return std::nullopt;
    return MediaRange{start, start + duration};
}

}  // namespace

Result<MovieTracks> MovieTracks::load(const std::filesystem::path& path, const std::function<bool()>& stopped) {
    auto opened = openMovieInput(path, stopped);
    if (!opened) return opened.error();
    const AVFormatContext& input = **opened;
    MovieTracks tracks;
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVStream& stream = *input.streams[i];
        const AVMediaType type = stream.codecpar->codec_type;
        if (type == AVMEDIA_TYPE_VIDEO && !tracks.hasVideo && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            tracks.hasVideo = true;
            tracks.video = rangeOf(input, stream);
            const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(stream.codecpar->format));
            tracks.videoHasAlpha = format != nullptr && (format->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
        } else if (type == AVMEDIA_TYPE_AUDIO && !tracks.hasSound) {
            tracks.hasSound = true;
            tracks.sound = rangeOf(input, stream);
        }
    }
    return tracks;
}

}  // namespace lumivid
