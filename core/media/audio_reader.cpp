#include "core/media/audio_reader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include "core/media/decoder_pump.h"
#include "core/media/ffmpeg_handles.h"
#include "core/media/ffmpeg_support.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace lumivid {

namespace {

// Seeking forward by less than this decodes through instead: a seek costs a decoder restart.
constexpr std::int64_t kForwardDecodeFrames = 2 * AudioReader::kSampleRate;

// A jump in the stream's timestamps larger than this is a hole in the sound, filled with
// silence; smaller ones are rounding and resampler delay.
constexpr std::int64_t kGapFrames = AudioReader::kSampleRate / 50;

}  // namespace

struct AudioReader::State {
    std::string name;
    InputFormatPtr input;
    CodecContextPtr decoder;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    double timeBase = 0;
    double durationSeconds = 0;

    SwrContextPtr resampler;
    int resamplerFormat = -1;
    int resamplerRate = 0;
    AVChannelLayout resamplerLayout{};

    PacketPtr packet = makePacket();
    FramePtr frame = makeFrame();
    DecoderPump pump;

    // Decoded sound not yet read: interleaved stereo, starting at frame `pendingStart` of the
    // 48 kHz timeline. `anchored` is false until the first decoded frame after opening or a
    // seek fixes pendingStart from its timestamp.
    std::vector<float> pending;
    std::int64_t pendingStart = 0;
    bool anchored = false;
    std::int64_t position = 0;

    ~State() { av_channel_layout_uninit(&resamplerLayout); }

    std::int64_t pendingEnd() const { return pendingStart + static_cast<std::int64_t>(pending.size()) / kChannels; }

    Error failure(int averror, const std::string& what) const {
        return mediaError(averror, what + " \"" + name + "\"");
    }

    Status prepareResampler(const AVFrame& decoded) {
        AVChannelLayout layout{};
        if (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || decoded.ch_layout.nb_channels <= 0) {
            av_channel_layout_default(&layout, std::max(decoded.ch_layout.nb_channels, 1));
        } else {
            av_channel_layout_copy(&layout, &decoded.ch_layout);
        }
        const bool same = resampler && resamplerFormat == decoded.format && resamplerRate == decoded.sample_rate &&
                          av_channel_layout_compare(&layout, &resamplerLayout) == 0;
        if (same) {
            av_channel_layout_uninit(&layout);
            return success();
        }
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;  // FFmpeg 5 wants it mutable
        SwrContext* raw = nullptr;
        int result = swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_FLT, kSampleRate, &layout,
                                         static_cast<AVSampleFormat>(decoded.format), decoded.sample_rate, 0, nullptr);
        SwrContextPtr made(raw);
        if (result >= 0 && layout.nb_channels == 1) {
            // Mono goes to both sides at full level, not the -3 dB swresample gives a lone
            // centre channel.
            const double bothSides[2] = {1.0, 1.0};
            result = swr_set_matrix(made.get(), bothSides, 1);
        } else if (result >= 0) {
            // Surround folded into two sides adds the centre and the rear to each front at
            // -3 dB, up to 2.4 times full scale where they play together: the matrix is scaled
            // so that no side can pass full scale (stereo's own matrix is already so).
            result = av_opt_set_double(made.get(), "rematrix_maxval", 1.0, 0);
        }
        if (result >= 0) result = swr_init(made.get());
        if (result < 0) {
            av_channel_layout_uninit(&layout);
            return failure(result, "Could not convert the sound of");
        }
        resampler = std::move(made);
        resamplerFormat = decoded.format;
        resamplerRate = decoded.sample_rate;
        av_channel_layout_uninit(&resamplerLayout);
        resamplerLayout = layout;  // takes over the copy's storage
        return success();
    }

    void appendConverted(const std::uint8_t* const* input, int inputFrames) {
        const int room = swr_get_out_samples(resampler.get(), inputFrames);
        if (room <= 0) return;
        const std::size_t used = pending.size();
        pending.resize(used + static_cast<std::size_t>(room) * kChannels);
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(pending.data() + used);
        const int got = swr_convert(resampler.get(), &out, room, const_cast<const std::uint8_t**>(input), inputFrames);
        pending.resize(used + static_cast<std::size_t>(std::max(got, 0)) * kChannels);
    }

    // Decodes one more frame into `pending`; false once the stream is exhausted.
    Result<bool> decodeMore() {
        const DecoderPump::Received got = pump.receive(frame.get());
        if (got.outcome == DecoderPump::Outcome::ReadFailed) {
            return failure(got.averror, "Could not read");
        }
        if (got.outcome == DecoderPump::Outcome::DecodeFailed) {
            return failure(got.averror, "Could not decode the sound of");
        }
        if (got.outcome == DecoderPump::Outcome::Ended) {
            if (resampler) appendConverted(nullptr, 0);  // what the resampler still holds
            return false;
        }

        const std::int64_t pts = frame->best_effort_timestamp;
        if (pts != AV_NOPTS_VALUE) {
            const auto start =
                static_cast<std::int64_t>(std::llround(static_cast<double>(pts) * timeBase * kSampleRate));
            if (!anchored) {
                pending.clear();
                pendingStart = start;
            } else if (start - pendingEnd() > kGapFrames) {
                pending.resize(pending.size() + static_cast<std::size_t>(start - pendingEnd()) * kChannels, 0.0f);
            }
        } else if (!anchored) {
            pending.clear();
            pendingStart = position;
        }
        anchored = true;

        if (auto ready = prepareResampler(*frame); !ready) return ready.error();
        appendConverted(frame->extended_data, frame->nb_samples);
        av_frame_unref(frame.get());
        return true;
    }

    void dropPendingBefore(std::int64_t frameIndex) {
        const std::int64_t drop = std::clamp<std::int64_t>(frameIndex - pendingStart, 0, pendingEnd() - pendingStart);
        pending.erase(pending.begin(), pending.begin() + drop * kChannels);
        pendingStart += drop;
    }

    Status seek(double timeSeconds) {
        const auto target = static_cast<std::int64_t>(std::llround(timeSeconds * kSampleRate));
        const bool reachable =
            anchored && target >= pendingStart && target <= std::max(pendingEnd(), position) + kForwardDecodeFrames;
        position = target;
        if (reachable) {
            dropPendingBefore(target);
            return success();
        }
        const auto ts = static_cast<std::int64_t>(std::floor(timeSeconds / timeBase));
        int result = av_seek_frame(input.get(), streamIndex, ts, AVSEEK_FLAG_BACKWARD);
        // Before the first packet there is nothing to go back to; start from the beginning.
        if (result < 0) result = av_seek_frame(input.get(), streamIndex, ts, 0);
        if (result < 0) return failure(result, "Could not seek in the sound of");
        avcodec_flush_buffers(decoder.get());
        resampler.reset();  // its buffered samples belong to the old position
        pending.clear();
        anchored = false;
        pump.restart();
        return success();
    }

    // Whether the stream has a packet at all, read up to the first one (the other streams are
    // discarded, so the demuxer passes over their data), then back to the start. A recording
    // whose microphone gave nothing keeps a sound track without a packet, which no seek finds
    // its way in.
    Status holdsSound() {
        bool found = false;
        for (;;) {
            const int got = av_read_frame(input.get(), packet.get());
            if (got == AVERROR_EOF) break;
            if (got < 0) return failure(got, "Could not read the sound of");
            found = packet->stream_index == streamIndex;
            av_packet_unref(packet.get());
            if (found) break;
        }
        if (!found) {
            return Error{LumividCode::soundTrackEmpty, "The sound track of \"" + name + "\" holds no sound"};
        }
        const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        if (av_seek_frame(input.get(), streamIndex, start, AVSEEK_FLAG_BACKWARD) < 0 &&
            av_seek_frame(input.get(), streamIndex, start, 0) < 0) {
            return failure(AVERROR(EIO), "Could not go back to the start of the sound of");
        }
        avcodec_flush_buffers(decoder.get());
        pump.restart();
        return success();
    }

    Result<std::vector<float>> read(std::int64_t frameCount) {
        if (frameCount < 0) {
            return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EINVAL), "A sound read cannot be negative");
        }
        const std::int64_t end = position + frameCount;
        while (!pump.ended() && (!anchored || pendingEnd() < end)) {
            auto more = decodeMore();
            if (!more) return more.error();
        }
        std::vector<float> out(static_cast<std::size_t>(frameCount) * kChannels, 0.0f);
        const std::int64_t from = std::max(position, pendingStart);
        const std::int64_t to = std::min(end, pendingEnd());
        if (to > from) {
            std::copy(pending.begin() + (from - pendingStart) * kChannels,
                      pending.begin() + (to - pendingStart) * kChannels, out.begin() + (from - position) * kChannels);
        }
        dropPendingBefore(end);
        position = end;
        return out;
    }
};

Result<AudioReader> AudioReader::open(const std::filesystem::path& path) {
    auto opened = openMovieInput(path);
    if (!opened) return opened.error();
    auto state = std::make_unique<State>();
    state->name = path.filename().string();
    state->input = std::move(*opened);

    auto chosen = useFirstStream(*state->input, AVMEDIA_TYPE_AUDIO, "sound", state->name);
    if (!chosen) return chosen.error();
    state->stream = *chosen;
    state->streamIndex = state->stream->index;
    const AVStream& stream = *state->stream;
    auto decoder = openStreamDecoder(stream, DecoderThreads::Single, "sound", state->name);
    if (!decoder) return decoder.error();
    state->decoder = std::move(*decoder);
    state->pump = DecoderPump(*state->input, *state->decoder, *state->packet, state->streamIndex);
    if (auto holds = state->holdsSound(); !holds) return holds.error();

    state->timeBase = av_q2d(stream.time_base);
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        state->durationSeconds = static_cast<double>(stream.duration) * state->timeBase;
    } else if (state->input->duration != AV_NOPTS_VALUE && state->input->duration > 0) {
        state->durationSeconds = static_cast<double>(state->input->duration) / AV_TIME_BASE;
    }
    return AudioReader(std::move(state));
}

AudioReader::AudioReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
AudioReader::AudioReader(AudioReader&&) noexcept = default;
AudioReader& AudioReader::operator=(AudioReader&&) noexcept = default;
AudioReader::~AudioReader() = default;

double AudioReader::durationSeconds() const { return state_->durationSeconds; }
Status AudioReader::seek(double timeSeconds) { return state_->seek(timeSeconds); }
Result<std::vector<float>> AudioReader::read(std::int64_t frameCount) { return state_->read(frameCount); }

Result<std::vector<float>> readAudioPcm(const std::filesystem::path& path, double startSeconds,
                                        double durationSeconds) {
    auto reader = AudioReader::open(path);
    if (!reader) return reader.error();
    if (auto sought = reader->seek(startSeconds); !sought) return sought.error();
    const auto frames =
        static_cast<std::int64_t>(std::llround(std::max(durationSeconds, 0.0) * AudioReader::kSampleRate));
    return reader->read(frames);
}

}  // namespace lumivid
