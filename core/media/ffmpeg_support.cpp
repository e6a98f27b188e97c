#include "core/media/ffmpeg_support.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

#include <sys/stat.h>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/error.h>
}

namespace lumivid {

namespace {

// What the pictures a video decoder's threads hold together may cost, as 4:2:0 frames: a 5K
// screen's movie keeps a thread per core on this machine; a larger one gets fewer.
constexpr double kDecoderFrameBudgetBytes = 256.0 * 1024 * 1024;

std::string quoted(const std::string& fileName) { return "\"" + fileName + "\""; }

Status checkPictureSize(const AVFormatContext& input, const std::string& name) {
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        const AVCodecParameters& codec = *input.streams[i]->codecpar;
        if (codec.codec_type != AVMEDIA_TYPE_VIDEO) continue;
        if (codec.width <= kLargestMovieSide && codec.height <= kLargestMovieSide) continue;
        return Error{LumividCode::movieTooLarge, "The movie " + quoted(name) + " is " + std::to_string(codec.width) +
                                                     "×" + std::to_string(codec.height) +
                                                     " pixels; Lumivid reads movies of at most " +
                                                     std::to_string(kLargestMovieSide) + " pixels on a side."};
    }
    return success();
}

// A stop check as FFmpeg's interrupt callback asks it (`opaque` is the OpeningStop), which
// remembers that it was heard.
struct OpeningStop {
    const std::function<bool()>* check = nullptr;
    bool heard = false;
};

// The options FFmpeg reads each stream's information with, one dictionary per stream.
class StreamInfoOptions {
public:
    explicit StreamInfoOptions(unsigned streams) : options_(streams, nullptr) {}
    ~StreamInfoOptions() {
        for (AVDictionary*& options : options_) av_dict_free(&options);
    }
    StreamInfoOptions(const StreamInfoOptions&) = delete;
    StreamInfoOptions& operator=(const StreamInfoOptions&) = delete;

    void set(unsigned stream, const char* key, const char* value) { av_dict_set(&options_[stream], key, value, 0); }
    AVDictionary** data() { return options_.data(); }

private:
    std::vector<AVDictionary*> options_;
};

// Whether reading the stream information may leave this video stream's pictures undecoded: a
// giant H.264 or HEVC picture takes a second or more to decode on the one thread FFmpeg gives it
// there, a wait no stop can cut short, and 150 MB besides the gate's turns (see DecodeGate). What
// it would learn, the pixel format, only says whether the pictures have alpha, which these codecs
// never carry; the decoder that reads the pictures finds the format itself.
bool probedUndecoded(const AVCodecParameters& codec) {
    return codec.codec_type == AVMEDIA_TYPE_VIDEO &&
           (codec.codec_id == AV_CODEC_ID_H264 || codec.codec_id == AV_CODEC_ID_HEVC) &&
           isGiantMovie(codec.width, codec.height);
}

int openingStopAsked(void* opaque) {
    auto* stop = static_cast<OpeningStop*>(opaque);
    stop->heard = stop->heard || (*stop->check)();
    return stop->heard ? 1 : 0;
}

}  // namespace

std::string ffmpegErrorText(int averror) {
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    if (av_strerror(averror, text.data(), text.size()) < 0) {
        return "error " + std::to_string(averror);
    }
    return std::string(text.data());
}

Error mediaError(int averror, const std::string& what) {
    return Error::fromLibrary(ErrorDomain::ffmpeg, averror, what, ffmpegErrorText(averror));
}

Result<InputFormatPtr> openMovieInput(const std::filesystem::path& path, const std::function<bool()>& stopped) {
    installFfmpegLogging();
    const std::string name = path.filename().string();
    // Opening a FIFO blocks until a writer comes, and a device never ends: only regular files
    // are movies.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return mediaError(AVERROR(errno), "The movie " + quoted(name) + " could not be opened").because(path.string());
    }
    if (!S_ISREG(info.st_mode)) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EINVAL),
                                  "The movie " + quoted(name) + " could not be opened: it is not a regular file",
                                  path.string());
    }
    AVFormatContext* raw = nullptr;
    const int opened = avformat_open_input(&raw, path.string().c_str(), nullptr, nullptr);
    if (opened < 0) {
        // avformat_open_input frees the context itself on failure.
        return mediaError(opened, "The movie " + quoted(name) + " could not be opened").because(path.string());
    }
    InputFormatPtr input(raw);
    // The header states the picture size (where it does not, the check after reading the
    // stream information catches it); a huge movie is refused before a frame is decoded.
    if (auto fits = checkPictureSize(*input, name); !fits) return fits.error();
    // Heard between the packets the stream information is read from. Only for that: the check
    // is the caller's and lives no longer than this call, and readers ask their own between
    // packets.
    OpeningStop stop{&stopped};
    if (stopped) input->interrupt_callback = AVIOInterruptCB{&openingStopAsked, &stop};
    StreamInfoOptions options(input->nb_streams);
    bool undecoded = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (!probedUndecoded(*input->streams[i]->codecpar)) continue;
        options.set(i, "skip_frame", "all");
        undecoded = true;
    }
    std::optional<FfmpegMissingParametersHush> hush;
    if (undecoded) hush.emplace();
    const int found = avformat_find_stream_info(input.get(), options.data());
    hush.reset();
    input->interrupt_callback = AVIOInterruptCB{nullptr, nullptr};
    if (stop.heard) {
        return Error{ErrorDomain::cancelled, "Stopped before \"" + name + "\" was read."};
    }
    if (found < 0) {
        return mediaError(found, "The movie " + quoted(name) + " could not be read").because(path.string());
    }
    if (auto fits = checkPictureSize(*input, name); !fits) return fits.error();
    if (input->nb_streams == 0) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR_INVALIDDATA,
                                  "The file " + quoted(name) + " holds no video or sound", path.string());
    }
    return input;
}

int displayQuarterTurns(const AVStream& stream) {
    const auto* matrix =
        reinterpret_cast<const std::int32_t*>(av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr));
    if (matrix == nullptr) return 0;
    // FFmpeg gives the angle counter-clockwise; showing the picture turns it back.
    const double angle = -av_display_rotation_get(matrix);
    if (!std::isfinite(angle)) return 0;
    const long turns = std::lround(angle / 90.0);
    return static_cast<int>(((turns % 4) + 4) % 4);
}

Result<AVStream*> useFirstStream(AVFormatContext& input, AVMediaType type, const std::string& noun,
                                 const std::string& fileName) {
    AVStream* chosen = nullptr;
    for (unsigned i = 0; i < input.nb_streams && chosen == nullptr; ++i) {
        AVStream* stream = input.streams[i];
        if (stream->codecpar->codec_type == type && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
            chosen = stream;
        }
    }
    if (chosen == nullptr) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR_STREAM_NOT_FOUND,
                                  "The movie " + quoted(fileName) + " has no " + noun);
    }
    for (unsigned i = 0; i < input.nb_streams; ++i) {
        if (input.streams[i] != chosen) input.streams[i]->discard = AVDISCARD_ALL;
    }
    return chosen;
}

DecoderThreading videoDecoderThreading(int width, int height, DecoderThreads threads, int cores) {
    if (threads == DecoderThreads::Single) return {};
    // Each frame thread holds the picture it decodes and its own references, and FFmpeg prefers
    // frame threads where it may use both: a giant movie decodes on slice threads alone, which
    // share the one picture. (A recording in one slice a picture then decodes on one thread:
    // slower, but two frame threads of an 8192 x 8192 movie held half a gigabyte between them.)
    if (isGiantMovie(width, height)) return {0, FF_THREAD_SLICE};
    // Below that, frame threads as many as the budget affords, up to one per core.
    const double frameBytes = 1.5 * std::max(width, 1) * std::max(height, 1);
    const int affordable = static_cast<int>(kDecoderFrameBudgetBytes / frameBytes);
    if (affordable < cores) return {std::max(affordable, 1), FF_THREAD_FRAME | FF_THREAD_SLICE};
    return {0, FF_THREAD_FRAME | FF_THREAD_SLICE};
}

Result<CodecContextPtr> openStreamDecoder(const AVStream& stream, DecoderThreads threads, const std::string& noun,
                                          const std::string& fileName) {
    const AVCodec* codec = avcodec_find_decoder(stream.codecpar->codec_id);
    if (codec == nullptr) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR_DECODER_NOT_FOUND,
                                  "The " + noun + " of " + quoted(fileName) + " is in a format (" +
                                      avcodec_get_name(stream.codecpar->codec_id) + ") that cannot be decoded");
    }
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder) return mediaError(AVERROR(ENOMEM), "Could not decode " + quoted(fileName));
    int result = avcodec_parameters_to_context(decoder.get(), stream.codecpar);
    if (result >= 0) {
        decoder->pkt_timebase = stream.time_base;
        // A picture the decoder cannot vouch for (before the first whole key frame, say) comes
        // out flagged instead of being dropped, so that a damaged stretch shows as damage
        // rather than as a hole that the next whole picture silently fills.
        if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO) decoder->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
        if (threads == DecoderThreads::PerCore) {
            const DecoderThreading threading =
                videoDecoderThreading(stream.codecpar->width, stream.codecpar->height, threads,
                                      static_cast<int>(std::thread::hardware_concurrency()));
            decoder->thread_count = threading.count;
            decoder->thread_type = threading.type;
        }
        result = avcodec_open2(decoder.get(), codec, nullptr);
    }
    if (result < 0) {
        return mediaError(result, "Could not start the " + noun + " decoder for " + quoted(fileName));
    }
    return decoder;
}

}  // namespace lumivid
