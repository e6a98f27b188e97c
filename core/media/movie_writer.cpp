/*
 * Encodes pictures and sound into an MP4 or MOV file with FFmpeg. create checks the settings,
 * picks the container from the extension, opens the H.264 or HEVC encoder and, when asked, the AAC
 * one, then writes the header. writeVideo, repeatLastVideo and writeAudio feed the encoders
 * through State::encode, which moves each packet into the muxer: straight in for a fragmented
 * file, interleaved otherwise. finish drains both encoders, writes the trailer and closes the
 * file. The first failure stays in State::broken and every later call returns it; after finish,
 * every writing call is refused.
 */
#include "core/media/movie_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>
#include <vector>

#include "core/media/ffmpeg_handles.h"
#include "core/media/ffmpeg_support.h"
#include "core/media/yuv_convert.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

namespace lumivid {

namespace {

// The rate of all sound and also the sound encoder's clock, so a count of samples per channel
// serves directly as a sound pts.
constexpr int kSoundRate = 48000;

// av_dict_free takes the pointer's address and nulls it; here that only touches the local copy,
// the unique_ptr already being done with it.
struct DictionaryDeleter {
    void operator()(AVDictionary* dictionary) const noexcept { av_dict_free(&dictionary); }
};

// av_dict_set reallocates the dictionary, so it is handed over as a raw pointer and owned
// again afterwards.
class Options {
public:
    // With flags 0, setting a key that is already present replaces its value.
    void set(const char* key, const std::string& value) {
        AVDictionary* raw = dictionary_.release();
        av_dict_set(&raw, key, value.c_str(), 0);
        dictionary_.reset(raw);
    }
    // For FFmpeg calls that consume recognised entries and leave the rest.
    template <typename Call>
    int use(Call call) {
        // The call may free or replace the dictionary; whatever pointer it leaves is owned again,
        // and the unrecognised entries still in it are freed with it.
        AVDictionary* raw = dictionary_.release();
        const int result = call(&raw);
        dictionary_.reset(raw);
        return result;
    }

private:
    std::unique_ptr<AVDictionary, DictionaryDeleter> dictionary_;
};

// The extension is lowercased first, so "Clip.M4V" gives ".m4v" and then "mp4". Any other
// extension, or none, gives null, which create reports as misuse.
const char* containerFor(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".mov") return "mov";
    if (extension == ".mp4" || extension == ".m4v") return "mp4";
    return nullptr;
}

// high breaks out to the return below, so any value not named in the switch also gets "high".
const char* profileName(H264Profile profile) {
    switch (profile) {
        case H264Profile::main: return "main";
        case H264Profile::baseline: return "baseline";
        case H264Profile::high: break;
    }
    return "high";
}

}  // namespace

// 0.11 bits per pixel per frame, floored at 4 Mbit/s. 1920 x 1080 at 30 fps gives 62,208,000 x
// 0.11 = 6,842,880 bit/s. 1280 x 720 at 30 fps gives 3,041,280, which the floor raises to
// 4,000,000.
std::int64_t MovieWriterSettings::exportBitRate(int width, int height, int fps) {
    constexpr std::int64_t floor = 4'000'000;
    const auto rate = static_cast<std::int64_t>(static_cast<double>(width) * height * fps * 0.11);
    return std::max(rate, floor);
}

// Everything a writer owns. The FFmpeg handles live here so that the public class moves as one
// pointer.
struct MovieWriter::State {
    MovieWriterSettings settings;
    std::string name;
    OutputFormatPtr output;
    CodecContextPtr video;
    CodecContextPtr sound;
    AVStream* videoStream = nullptr;
    AVStream* soundStream = nullptr;
    FramePtr videoFrame = makeFrame();
    FramePtr soundFrame = makeFrame();
    PacketPtr packet = makePacket();

    // In frames, because the video time base is 1/fps. -1 means no picture has been sent yet.
    std::int64_t lastVideoPts = -1;
    std::int64_t videoFrames = 0;
    // Sound waiting for a whole encoder frame, one plane per channel (right stays empty for
    // mono).
    std::vector<float> left;
    std::vector<float> right;
    // Sent counts the samples per channel handed to the encoder and is the next sound pts; it
    // includes the padding finish adds. Taken counts the samples per channel accepted by
    // writeAudio, including those still buffered.
    std::int64_t soundSamplesSent = 0;
    std::int64_t soundSamplesTaken = 0;

    // Fragmented movies: packets in the muxer that no fragment in the file holds yet, and the
    // fragments written.
    std::int64_t packetsAwaiting = 0;
    std::int64_t fragments = 0;

    bool finished = false;
    std::optional<Error> broken;  // the first failure; the file is unusable after it

    // Only the first failure is kept in broken; later ones are returned but do not replace it. The
    // file name is appended in quotes to the message.
    Error failure(int averror, const std::string& what) {
        Error error = mediaError(averror, what + " \"" + name + "\"");
        if (!broken) broken = error;
        return error;
    }

    // A refused call is not recorded in broken, so the writer stays usable after it.
    Error misuse(const std::string& message) const {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EINVAL), message);
    }

    Status usable() const {
        if (broken) return *broken;
        if (finished) return misuse("The movie \"" + name + "\" is already finished");
        return success();
    }

    // Sends one frame (or the end, with null) and moves every packet it gives into the file.
    Status encode(AVCodecContext* context, AVStream* stream, const AVFrame* frame) {
        // EAGAIN means the encoder wants more input, and EOF comes after a null frame once it is
        // drained; both end the loop without error. The single packet is reused for every round.
        int result = avcodec_send_frame(context, frame);
        if (result < 0) return failure(result, "Could not encode a frame of");
        for (;;) {
            result = avcodec_receive_packet(context, packet.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return success();
            if (result < 0) return failure(result, "Could not encode a frame of");
            if (settings.index == MovieIndex::fragmented) {
                result = writeFragmented(context, stream);
            } else {
                // The encoder counts in 1/fps or 1/48000, but the stream's time base may be
                // changed by the muxer when the header is written, so each packet is rescaled.
                av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
                packet->stream_index = stream->index;
                // This call takes the packet's contents and leaves it blank for the next receive.
                result = av_interleaved_write_frame(output.get(), packet.get());
            }
            if (result < 0) return failure(result, "Could not write to");
        }
    }

    // The fragmented muxer keeps each track's packets apart until it writes a fragment, so they
    // go in as they come: interleaving would hold the pictures back until the sound has caught
    // up, for as long as ten seconds when the microphone stops.
    int writeFragmented(const AVCodecContext* context, const AVStream* stream) {
        // The encoder leaves a picture's duration open; a fragment written before the next
        // picture comes needs one for its last picture (the next fragment begins at its own
        // time whatever this says).
        if (packet->duration == 0 && context->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
        // Rescaling happens after the duration is set, so the duration of 1 frame is converted
        // along with the times.
        av_packet_rescale_ts(packet.get(), context->time_base, stream->time_base);
        packet->stream_index = stream->index;
        // The file position before the write. If it grows, the muxer has written bytes to the
        // disk, which here can only be a finished fragment.
        const std::int64_t before = avio_tell(output->pb);
        const int result = av_write_frame(output.get(), packet.get());
        // av_write_frame does not take the packet's data, so it is released here before the next
        // receive reuses the packet.
        av_packet_unref(packet.get());
        if (result < 0) return result;
        if (avio_tell(output->pb) != before) {
            // The muxer wrote a fragment of its own (a second of the movie) before it took this
            // packet.
            ++fragments;
            // This packet went in after the flushed fragment, so it is the first one of the new
            // fragment.
            packetsAwaiting = 1;
        } else {
            ++packetsAwaiting;
        }
        return result;
    }

    Status openVideo() {
        const bool hevc = settings.codec == VideoCodec::hevc;
        const char* encoderName = hevc ? "libx265" : "libx264";
        // The encoder is looked up by name; a build without it fails here with ENCODER_NOT_FOUND.
        const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
        if (codec == nullptr) {
            return failure(AVERROR_ENCODER_NOT_FOUND,
                           std::string("The video encoder ") + encoderName + " is not available for");
        }
        video.reset(avcodec_alloc_context3(codec));
        if (!video) return failure(AVERROR(ENOMEM), "Could not create");
        AVCodecContext& c = *video;
        c.width = settings.width;
        c.height = settings.height;
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        // A pts therefore counts frames: at 30 fps, a picture at 2.0 s has pts 60.
        c.time_base = AVRational{1, settings.fps};
        c.framerate = AVRational{settings.fps, 1};
        // A bitRate of 0 or below falls back to exportBitRate.
        c.bit_rate = settings.bitRate > 0
                         ? settings.bitRate
                         : MovieWriterSettings::exportBitRate(settings.width, settings.height, settings.fps);
        // By default there is a key frame at least every two seconds: 60 frames at 30 fps.
        c.gop_size = settings.maxKeyFrameInterval > 0 ? settings.maxKeyFrameInterval : 2 * settings.fps;
        // A negative maxBFrames leaves the encoder's own default in place.
        if (settings.maxBFrames >= 0) c.max_b_frames = settings.maxBFrames;
        // The BT.709 limited-range tags match the conversion writeVideo performs.
        c.color_primaries = AVCOL_PRI_BT709;
        c.color_trc = AVCOL_TRC_BT709;
        c.colorspace = AVCOL_SPC_BT709;
        c.color_range = AVCOL_RANGE_MPEG;
        // 0 lets FFmpeg choose how many threads to use.
        c.thread_count = 0;
        // MP4 and MOV keep the codec's setup in the file header rather than in the stream, so the
        // encoder must produce it separately.
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

        Options options;
        options.set("preset", settings.encoderPreset);
        if (hevc) {
            options.set("profile", "main");
            // x265 prints to stderr on its own, around FFmpeg's log.
            options.set("x265-params", "log-level=error");
        } else {
            options.set("profile", profileName(settings.profile));
            if (settings.entropyCoding == H264EntropyCoding::cavlc) options.set("coder", "cavlc");
        }
        if (settings.encoderLatency == EncoderLatency::immediate) options.set("tune", "zerolatency");
        const int result = options.use([&](AVDictionary** d) { return avcodec_open2(video.get(), codec, d); });
        if (result < 0) return failure(result, "Could not start the video encoder for");

        // Streams must exist before avformat_write_header, which create calls only after this.
        videoStream = avformat_new_stream(output.get(), nullptr);
        if (videoStream == nullptr) return failure(AVERROR(ENOMEM), "Could not create");
        const int copied = avcodec_parameters_from_context(videoStream->codecpar, video.get());
        if (copied < 0) return failure(copied, "Could not create");
        videoStream->time_base = c.time_base;
        videoStream->avg_frame_rate = c.framerate;
        // Some players only take HEVC in MP4/MOV under the 'hvc1' tag.
        if (hevc) videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

        // The frame buffer is allocated once here and reused for every picture; alignment 0 lets
        // FFmpeg choose.
        videoFrame->format = AV_PIX_FMT_YUV420P;
        videoFrame->width = c.width;
        videoFrame->height = c.height;
        videoFrame->color_primaries = c.color_primaries;
        videoFrame->color_trc = c.color_trc;
        videoFrame->colorspace = c.colorspace;
        videoFrame->color_range = c.color_range;
        const int allocated = av_frame_get_buffer(videoFrame.get(), 0);
        if (allocated < 0) return failure(allocated, "No memory for a frame of");
        return success();
    }

    Status openSound() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (codec == nullptr) {
            return failure(AVERROR_ENCODER_NOT_FOUND, "The AAC encoder is not available for");
        }
        sound.reset(avcodec_alloc_context3(codec));
        if (!sound) return failure(AVERROR(ENOMEM), "Could not create");
        AVCodecContext& c = *sound;
        c.sample_fmt = AV_SAMPLE_FMT_FLTP;
        c.sample_rate = kSoundRate;
        c.bit_rate = settings.soundBitRate;
        c.time_base = AVRational{1, kSoundRate};
        // AAC-LC, the low-complexity profile.
        c.profile = FF_PROFILE_AAC_LOW;
        // The default layout for 1 or 2 channels, which create has already checked: mono or
        // stereo.
        av_channel_layout_default(&c.ch_layout, settings.soundChannels);
        if (output->oformat->flags & AVFMT_GLOBALHEADER) c.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        int result = avcodec_open2(sound.get(), codec, nullptr);
        if (result < 0) return failure(result, "Could not start the sound encoder for");

        soundStream = avformat_new_stream(output.get(), nullptr);
        if (soundStream == nullptr) return failure(AVERROR(ENOMEM), "Could not create");
        result = avcodec_parameters_from_context(soundStream->codecpar, sound.get());
        if (result < 0) return failure(result, "Could not create");
        soundStream->time_base = c.time_base;

        soundFrame->format = c.sample_fmt;
        soundFrame->sample_rate = c.sample_rate;
        // The buffer is sized for one encoder frame, with 1024 samples as the fallback; sendSound
        // never writes more samples than this into it.
        soundFrame->nb_samples = c.frame_size > 0 ? c.frame_size : 1024;
        av_channel_layout_copy(&soundFrame->ch_layout, &c.ch_layout);
        result = av_frame_get_buffer(soundFrame.get(), 0);
        if (result < 0) return failure(result, "No memory for the sound of");
        return success();
    }

    // Precondition: left, and right for stereo, hold at least `samples` samples. The pts is the
    // number of samples sent before this frame, so with 1024-sample frames the third frame has pts
    // 2048.
    Status sendSound(int samples) {
        // The encoder may still hold a reference to the last buffer; making the frame writable
        // gives a fresh one instead of overwriting it.
        int result = av_frame_make_writable(soundFrame.get());
        if (result < 0) return failure(result, "No memory for the sound of");
        soundFrame->nb_samples = samples;
        std::copy_n(left.begin(), samples, reinterpret_cast<float*>(soundFrame->data[0]));
        left.erase(left.begin(), left.begin() + samples);
        if (settings.soundChannels == 2) {
            std::copy_n(right.begin(), samples, reinterpret_cast<float*>(soundFrame->data[1]));
            right.erase(right.begin(), right.begin() + samples);
        }
        soundFrame->pts = soundSamplesSent;
        soundSamplesSent += samples;
        return encode(sound.get(), soundStream, soundFrame.get());
    }
};

// The order matters: settings are checked before anything is opened, then the output context, the
// encoders and their streams, the file, and last the header, which needs every stream in place.
Result<MovieWriter> MovieWriter::create(const std::filesystem::path& path, const MovieWriterSettings& settings) {
    installFfmpegLogging();
    auto state = std::make_unique<State>();
    state->settings = settings;
    state->name = path.filename().string();

    // 4:2:0 chroma halves both sides, so odd sides are refused.
    if (settings.width <= 0 || settings.height <= 0 || settings.width % 2 != 0 || settings.height % 2 != 0) {
        return state->misuse("A movie needs an even, positive width and height, not " + std::to_string(settings.width) +
                             "x" + std::to_string(settings.height));
    }
    // The channel count is only checked when sound is asked for.
    if (settings.sound == SoundTrack::aac && settings.soundChannels != 1 && settings.soundChannels != 2) {
        return state->misuse("A movie's sound needs 1 or 2 channels, not " + std::to_string(settings.soundChannels));
    }
    if (settings.fps <= 0) {
        return state->misuse("A movie needs a positive frame rate, not " + std::to_string(settings.fps));
    }
    const char* container = containerFor(path);
    if (container == nullptr) {
        return state->misuse("The movie \"" + state->name + "\" needs the extension .mov, .mp4 or .m4v");
    }

    AVFormatContext* raw = nullptr;
    int result = avformat_alloc_output_context2(&raw, nullptr, container, path.string().c_str());
    if (result < 0) return state->failure(result, "Could not create");
    state->output.reset(raw);

    if (auto opened = state->openVideo(); !opened) return opened.error();
    if (settings.sound == SoundTrack::aac) {
        if (auto opened = state->openSound(); !opened) return opened.error();
    }

    // Formats without AVFMT_NOFILE expect the caller to open the file; MP4 and MOV are among them.
    if ((state->output->oformat->flags & AVFMT_NOFILE) == 0) {
        result = avio_open(&state->output->pb, path.string().c_str(), AVIO_FLAG_WRITE);
        if (result < 0) return state->failure(result, "Could not create");
    }
    Options muxing;
    // faststart moves the index to the front at the trailer, which rewrites the file when finish
    // runs.
    if (settings.index == MovieIndex::atFront) muxing.set("movflags", "+faststart");
    if (settings.index == MovieIndex::fragmented) {
        // empty_moov writes an index with no samples at the start; default_base_moof makes each
        // fragment's offsets relative to its own fragment header.
        muxing.set("movflags", "+empty_moov+default_base_moof");
        // A fragment at least every second of the movie: a movie cut short by a kill or a crash
        // keeps all but its last second. Not at every key frame: a busy encoder's pictures,
        // far apart, are often key frames, and a fragment each would only bloat the index. A
        // writer fed in real time also writes fragments by the clock (writeFragment), as a
        // second of the movie can take the encoder longer than that.
        muxing.set("frag_duration", std::to_string(kLongestFragmentMicroseconds));
        // Each finished fragment goes to the disk at once rather than waiting in a buffer.
        state->output->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    }
    result = muxing.use([&](AVDictionary** d) { return avformat_write_header(state->output.get(), d); });
    if (result < 0) return state->failure(result, "Could not start writing");
    return MovieWriter(std::move(state));
}

MovieWriter::MovieWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}
MovieWriter::MovieWriter(MovieWriter&&) noexcept = default;
MovieWriter& MovieWriter::operator=(MovieWriter&&) noexcept = default;
MovieWriter::~MovieWriter() = default;

const MovieWriterSettings& MovieWriter::settings() const { return state_->settings; }
std::int64_t MovieWriter::videoFramesWritten() const { return state_->videoFrames; }
std::int64_t MovieWriter::soundSamplesWritten() const { return state_->soundSamplesTaken; }
std::int64_t MovieWriter::packetsAwaitingFragment() const { return state_->packetsAwaiting; }
std::int64_t MovieWriter::fragmentsWritten() const { return state_->fragments; }

// The time is rounded to whole frames: 0.5 s at 30 fps gives pts 15. Frames at 1.000 s and 1.010 s
// both give 30, so the second one is refused as too soon.
Status MovieWriter::writeVideo(const QImage& frame, double timeSeconds) {
    State& s = *state_;
    if (auto ok = s.usable(); !ok) return ok;
    if (frame.width() != s.settings.width || frame.height() != s.settings.height) {
        return s.misuse("A frame of " + std::to_string(frame.width()) + "x" + std::to_string(frame.height()) +
                        " does not fit the movie's " + std::to_string(s.settings.width) + "x" +
                        std::to_string(s.settings.height));
    }
    const auto pts = static_cast<std::int64_t>(std::llround(timeSeconds * s.settings.fps));
    if (pts <= s.lastVideoPts) {
        return s.misuse("Frame times must rise by at least one frame; " + std::to_string(timeSeconds) +
                        " s comes too soon");
    }
    // These three formats store each pixel as one 32-bit ARGB word and are passed to the converter
    // as they stand; any other format is converted first.
    const bool direct = frame.format() == QImage::Format_ARGB32_Premultiplied ||
                        frame.format() == QImage::Format_ARGB32 || frame.format() == QImage::Format_RGB32;
    const QImage bgra = direct ? frame : frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);

    // The encoder may still hold the previous picture; then this gives a fresh buffer.
    int result = av_frame_make_writable(s.videoFrame.get());
    if (result < 0) return s.failure(result, "No memory for a frame of");
    AVFrame& target = *s.videoFrame;
    const Yuv420Planes<std::uint8_t> planes{target.data[0],     target.data[1],     target.data[2],
                                            target.linesize[0], target.linesize[1], target.linesize[2]};
    convertBgraToYuv420(bgra.constBits(), bgra.bytesPerLine(), bgra.width(), bgra.height(), planes,
                        YuvColorSpace{YuvMatrix::bt709, YuvRange::limited});
    target.pts = pts;
    if (auto sent = s.encode(s.video.get(), s.videoStream, &target); !sent) return sent;
    // The last pts and the frame count advance only after the encoder has taken the frame, so a
    // refused frame leaves both untouched.
    s.lastVideoPts = pts;
    ++s.videoFrames;
    return success();
}

Status MovieWriter::repeatLastVideo(double timeSeconds) {
    State& s = *state_;
    if (auto ok = s.usable(); !ok) return ok;
    const auto pts = static_cast<std::int64_t>(std::llround(timeSeconds * s.settings.fps));
    // Unlike writeVideo, a time that does not advance, or a call before the first picture, is
    // silently ignored rather than refused.
    if (s.lastVideoPts < 0 || pts <= s.lastVideoPts) return success();
    // The frame still holds the last picture; making it writable copies it if the encoder
    // keeps a reference.
    int result = av_frame_make_writable(s.videoFrame.get());
    if (result < 0) return s.failure(result, "No memory for a frame of");
    // Only the pts changes; the pixels are those of the picture sent last.
    s.videoFrame->pts = pts;
    if (auto sent = s.encode(s.video.get(), s.videoStream, s.videoFrame.get()); !sent) {
        return sent;
    }
    s.lastVideoPts = pts;
    ++s.videoFrames;
    return success();
}

// The samples come interleaved. Mono samples go into left as they are; stereo samples are split
// into left and right. Both counts are per channel.
Status MovieWriter::writeAudio(std::span<const float> interleaved) {
    State& s = *state_;
    if (auto ok = s.usable(); !ok) return ok;
    if (!s.sound) return s.misuse("The movie \"" + s.name + "\" was made without sound");
    if (s.settings.soundChannels == 1) {
        s.left.insert(s.left.end(), interleaved.begin(), interleaved.end());
        s.soundSamplesTaken += static_cast<std::int64_t>(interleaved.size());
    } else {
        if (interleaved.size() % 2 != 0) {
            return s.misuse("Stereo sound needs an even number of samples");
        }
        const std::size_t frames = interleaved.size() / 2;
        s.left.reserve(s.left.size() + frames);
        s.right.reserve(s.right.size() + frames);
        for (std::size_t i = 0; i < frames; ++i) {
            s.left.push_back(interleaved[2 * i]);
            s.right.push_back(interleaved[2 * i + 1]);
        }
        s.soundSamplesTaken += static_cast<std::int64_t>(frames);
    }
    // Only whole encoder frames are sent, and the rest waits for later calls. With stereo input of
    // 3000 frames and a frame size of 1024, two frames are sent and 952 samples stay buffered.
    const auto frameSize = static_cast<std::size_t>(s.sound->frame_size);
    while (s.left.size() >= frameSize) {
        if (auto sent = s.sendSound(static_cast<int>(frameSize)); !sent) return sent;
    }
    return success();
}

Status MovieWriter::writeFragment() {
    State& s = *state_;
    if (auto ok = s.usable(); !ok) return ok;
    // Without fragmentation, or with no packet waiting since the last fragment, there is nothing
    // to write.
    if (s.settings.index != MovieIndex::fragmented || s.packetsAwaiting == 0) return success();
    // A null packet makes the muxer close its current fragment and write it to the disk now.
    int result = av_write_frame(s.output.get(), nullptr);
    if (result < 0) return s.failure(result, "Could not write to");
    // Else the muxer starts the next fragment where this one's last picture ends by its
    // duration, and pictures after a gap (frames dropped) would slide earlier in the movie.
    result = av_opt_set(s.output->priv_data, "movflags", "+frag_discont", 0);
    if (result < 0) return s.failure(result, "Could not write to");
    // The counters match the writeFragmented bookkeeping: nothing is waiting, and one more
    // fragment exists.
    s.packetsAwaiting = 0;
    ++s.fragments;
    return success();
}

// The order matters: remaining sound is sent, then the sound and video encoders are drained, then
// the trailer is written. The trailer comes last because it indexes every packet. finished is set
// only when every step succeeds; a failure along the way stays in broken.
Status MovieWriter::finish() {
    State& s = *state_;
    if (auto ok = s.usable(); !ok) return ok;
    if (s.sound) {
        if (!s.left.empty()) {
            // The last sound frame may be short only when the encoder says so; else pad it.
            const bool shortLast = (s.sound->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME) != 0;
            // The real count is taken before any padding, for an encoder that accepts a short last
            // frame.
            const int samples = static_cast<int>(s.left.size());
            if (!shortLast) {
                s.left.resize(static_cast<std::size_t>(s.sound->frame_size), 0.0f);
                if (s.settings.soundChannels == 2) {
                    s.right.resize(static_cast<std::size_t>(s.sound->frame_size), 0.0f);
                }
            }
            if (auto sent = s.sendSound(shortLast ? samples : s.sound->frame_size); !sent) {
                return sent;
            }
        }
        // A null frame drains the encoder of the packets it still holds.
        if (auto flushed = s.encode(s.sound.get(), s.soundStream, nullptr); !flushed) {
            return flushed;
        }
    }
    if (auto flushed = s.encode(s.video.get(), s.videoStream, nullptr); !flushed) return flushed;
    int result = av_write_trailer(s.output.get());
    if (result < 0) return s.failure(result, "Could not complete");
    // The file is closed only when this writer opened it in create.
    if ((s.output->oformat->flags & AVFMT_NOFILE) == 0) {
        result = avio_closep(&s.output->pb);
        if (result < 0) return s.failure(result, "Could not complete");
    }
    s.finished = true;
    return success();
}

}  // namespace lumivid
