#include "core/media/movie_tracks.h"

#include <charconv>
#include <string_view>
#include <system_error>

#include "core/media/ffmpeg_support.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

namespace lumivid {

namespace {

// Where a Matroska or WebM stream ends, from the "DURATION" tag its muxer writes (the time of
// its last packet's end, as "HH:MM:SS.nnnnnnnnn"): the format has no length of its own per
// stream, and without it a picture shorter than its sound would seem to last as long.
std::optional<double> taggedEnd(const AVStream& stream) {
    const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "DURATION", nullptr, 0);
    if (tag == nullptr || tag->value == nullptr) return std::nullopt;
    // Read whatever the process's locale (the desktop's, through Qt): its decimal point is ".".
    const std::string_view text(tag->value);
    unsigned hours = 0;
    unsigned minutes = 0;
    double seconds = 0;
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (unsigned* field : {&hours, &minutes}) {
        const auto [next, error] = std::from_chars(at, end, *field);
        if (error != std::errc() || next == end || *next != ':') return std::nullopt;
        at = next + 1;
    }
    if (const auto [next, error] = std::from_chars(at, end, seconds); error != std::errc()) return std::nullopt;
    const double taggedSeconds = hours * 3600.0 + minutes * 60.0 + seconds;
    if (!(taggedSeconds > 0)) return std::nullopt;
    return taggedSeconds;
}

// The stream's own start and length; a tagged end, else the container's length, stands in
// when the stream states none (some muxers only write it once, at the top).
std::optional<MediaRange> rangeOf(const AVFormatContext& input, const AVStream& stream) {
    const double timeBase = av_q2d(stream.time_base);
    const double start = stream.start_time != AV_NOPTS_VALUE ? static_cast<double>(stream.start_time) * timeBase : 0.0;
    double duration = 0;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        duration = static_cast<double>(stream.duration) * timeBase;
    } else if (const auto end = taggedEnd(stream); end && *end > start) {
        duration = *end - start;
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
    return of(**opened);
}

MovieTracks MovieTracks::of(const AVFormatContext& input) {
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
