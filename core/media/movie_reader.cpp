#include "core/media/movie_reader.h"

#include <algorithm>
#include <cmath>

#include <QTransform>

#include "core/media/decoder_pump.h"
#include "core/media/ffmpeg_support.h"
#include "core/media/frame_converter.h"

namespace lumivid {

namespace {

// Where the movie's index does not say where its key frames are, decoding forward through up
// to this much video is taken to be cheaper than a seek, which must restart from a key frame and
// refill the decoder's threads.
constexpr double kForwardDecodeSeconds = 2.0;
// What restarting the decoder at a key frame costs, in video decoded instead: a key frame less
// than this after the position is not worth a seek.
constexpr double kSeekCostSeconds = 0.1;

// A frame's time as a caller's clock or the container rounds it may come out this much after
// the moment it shows from: well under the shortest frame a movie has.
constexpr double kRoundingSeconds = 0.001;

// When the demuxer's seek lands after the wanted time (inexact indexes, open GOPs), the reader
// backs off this many seconds further each try before it restarts from the beginning.
constexpr double kSeekBackOffSeconds[] = {0.0, 1.0, 4.0, 16.0};

double safeQ2d(AVRational rational) { return rational.num > 0 && rational.den > 0 ? av_q2d(rational) : 0.0; }

}  // namespace

struct MovieReader::State {
    // First, so that it ends last: the turn is given on once the decoder and every picture
    // below are gone.
    std::optional<DecodeGate::Turn> turn;
    bool keyFramesOnly = false;
    std::string name;  // file name, for messages
    InputFormatPtr input;
    CodecContextPtr decoder;
    AVStream* stream = nullptr;
    int streamIndex = -1;
    double timeBase = 0;
    double frameRate = 0;
    double durationSeconds = 0;
    double firstFrameSeconds = 0;
    std::int64_t firstFramePts = 0;
    int quarterTurns = 0;  // clockwise turns that make the pictures upright
    FrameConverter converter;

    PacketPtr packet = makePacket();
    DecoderPump pump;
    // `held` is the frame delivered last (or about to be); `ahead` the next decoded one,
    // kept because deciding that `held` is the answer needed decoding past it.
    FramePtr held = makeFrame();
    FramePtr ahead = makeFrame();
    bool hasHeld = false;
    bool hasAhead = false;
    double heldSeconds = 0;
    double aheadSeconds = 0;
    bool heldDamaged = false;
    bool aheadDamaged = false;
    // Damage was met since the last whole key frame: the pictures decoded since are predicted
    // from a damaged or missing one, and smeared, though the decoder flags none of them.
    bool smearing = false;
    // The decoder restarted at a key frame and has not given a whole picture since.
    bool restarted = false;
    QImage heldImage;       // held converted, once asked for
    YuvPicture heldPlanes;  // or held's planes, kept
    bool keepPlanes = false;
    double lastDecodedSeconds = 0;
    int seeks = 0;
    int damagedPictures = 0;  // decoded with damage hidden, or predicted from such a picture

    explicit State(int maxSide) : converter(maxSide) {}

    Error failure(int averror, const std::string& what) const {
        return mediaError(averror, what + " \"" + name + "\"");
    }

    // Decodes the next frame of the stream into `ahead`; false at the end of the stream.
    Result<bool> decodeAhead() {
        for (;;) {
            // Receiving straight into `ahead` is safe: it holds nothing while hasAhead is false.
            const int skippedBefore = pump.skipped();
            const DecoderPump::Received got = pump.receive(ahead.get());
            // A packet refused on the way leaves a hole the pictures after it are predicted from.
            if (pump.skipped() > skippedBefore) smearing = true;
            if (got.outcome == DecoderPump::Outcome::Stopped) {
                return Error{ErrorDomain::cancelled, "Stopped before \"" + name + "\" was read."};
            }
            if (got.outcome == DecoderPump::Outcome::ReadFailed) {
                return failure(got.averror, "Could not read");
            }
            if (got.outcome == DecoderPump::Outcome::DecodeFailed) {
                return failure(got.averror, "Could not decode video of");
            }
            hasAhead = got.outcome == DecoderPump::Outcome::Decoded;
            if (!hasAhead) return false;
            // After a seek, the pictures shown before the key frame it lands on (an open group
            // of pictures) refer to pictures before the seek: the decoder would drop them by
            // itself, and so does the reader. Only at the start of the stream do they stand for
            // damage.
            if (!restarted || (ahead->flags & AV_FRAME_FLAG_CORRUPT) == 0) break;
            av_frame_unref(ahead.get());
            hasAhead = false;
        }
        restarted = false;
        const bool flagged = isDamaged(*ahead);
        if (flagged) {
            smearing = true;
        } else if (ahead->key_frame != 0) {
            // A whole key frame is drawn from itself alone: what follows is whole again.
            smearing = false;
        }
        aheadDamaged = flagged || smearing;
        if (aheadDamaged) ++damagedPictures;
        const std::int64_t pts = ahead->best_effort_timestamp;
        aheadSeconds =
            pts != AV_NOPTS_VALUE ? static_cast<double>(pts) * timeBase : lastDecodedSeconds + 1.0 / frameRate;
        lastDecodedSeconds = aheadSeconds;
        return true;
    }

    void promoteAhead() {
        std::swap(held, ahead);
        av_frame_unref(ahead.get());
        hasHeld = true;
        hasAhead = false;
        heldSeconds = aheadSeconds;
        heldDamaged = aheadDamaged;
        heldImage = QImage();
        heldPlanes = YuvPicture();
    }

    void forgetFrames() {
        av_frame_unref(held.get());
        av_frame_unref(ahead.get());
        hasHeld = hasAhead = false;
        heldImage = QImage();
        heldPlanes = YuvPicture();
        // Decoding starts afresh at a key frame: damage before it smears nothing after it.
        smearing = false;
        restarted = true;
        pump.restart();
    }

    // Positions the decoder so that the first decoded frame is at or before `targetSeconds`.
    Status seekBefore(double targetSeconds) {
        ++seeks;
        for (const double backOff : kSeekBackOffSeconds) {
            const double seekSeconds = targetSeconds - backOff;
            if (seekSeconds <= firstFrameSeconds) break;
            const auto ts = static_cast<std::int64_t>(std::floor(seekSeconds / timeBase));
            forgetFrames();
            if (av_seek_frame(input.get(), streamIndex, ts, AVSEEK_FLAG_BACKWARD) < 0) continue;
            avcodec_flush_buffers(decoder.get());
            auto decoded = decodeAhead();
            if (!decoded) return decoded.error();
            if (hasAhead && aheadSeconds <= targetSeconds) return success();
        }
        // From the very beginning: a forward seek to the first frame's time lands on it.
        forgetFrames();
        const int result = av_seek_frame(input.get(), streamIndex, firstFramePts, 0);
        if (result < 0) return failure(result, "Could not seek in");
        avcodec_flush_buffers(decoder.get());
        auto decoded = decodeAhead();
        if (!decoded) return decoded.error();
        if (!hasAhead) return failure(AVERROR_EOF, "No video frame after seeking in");
        return success();
    }

    // True when decoding forward from the current position reaches `targetSeconds` at least as
    // cheaply as a seek. Where the index covers the target, that is when no key frame shows
    // between (or only one so soon after the position that restarting the decoder would cost
    // more than it saves): else a seek starts at the key frame at or before the target, nearer
    // than the position. Beyond the index (a fragmented movie read only so far), a near target
    // decodes on.
    bool forwardIsCheaper(double positionSeconds, double targetSeconds) const {
        // The index holds decoding times: with reordered frames a key frame is decoded up to the
        // reorder depth before it shows.
        const int reorder = std::max(decoder->has_b_frames, stream->codecpar->video_delay);
        const double reorderSeconds = frameRate > 0 ? reorder / frameRate : 0.0;
        const auto ts = static_cast<std::int64_t>(std::floor((targetSeconds - reorderSeconds) / timeBase));
        const int entries = avformat_index_get_entries_count(stream);
        const AVIndexEntry* last = entries > 0 ? avformat_index_get_entry(stream, entries - 1) : nullptr;
        if (last == nullptr || last->timestamp < ts) return targetSeconds - positionSeconds <= kForwardDecodeSeconds;
        const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(stream, ts, AVSEEK_FLAG_BACKWARD);
        return key == nullptr ||
               static_cast<double>(key->timestamp) * timeBase + reorderSeconds <= positionSeconds + kSeekCostSeconds;
    }

    static bool isDamaged(const AVFrame& frame) {
        return frame.decode_error_flags != 0 || (frame.flags & AV_FRAME_FLAG_CORRUPT) != 0;
    }

    Result<VideoFrame> deliverHeld() {
        auto frame = deliverHeldPicture();
        if (frame) frame->damaged = heldDamaged;
        return frame;
    }

    Result<VideoFrame> deliverHeldPicture() {
        // Only the frame delivered is ever converted or kept: frames decoded past on the way
        // to it (a 30 fps output of a 60 fps movie skips every other one) cost their decoding
        // alone.
        if (keepPlanes && quarterTurns == 0 && heldPlanes.isNull() && heldImage.isNull()) {
            heldPlanes = converter.keepPlanes(*held);
        }
        if (!heldPlanes.isNull()) return VideoFrame{QImage(), heldSeconds, heldPlanes};
        if (heldImage.isNull()) {
            auto image = converter.toImage(*held);
            if (!image) return image.error();
            heldImage =
                quarterTurns == 0 ? std::move(*image) : image->transformed(QTransform().rotate(90.0 * quarterTurns));
        }
        return VideoFrame{heldImage, heldSeconds, {}};
    }

    Result<VideoFrame> frameAt(double timeSeconds, double toleranceSeconds) {
        const double target = std::max(timeSeconds + toleranceSeconds, firstFrameSeconds);
        const bool heldAnswers = hasHeld && heldSeconds <= target && (hasAhead ? aheadSeconds > target : pump.ended());
        if (heldAnswers) return deliverHeld();

        const bool atEnd = pump.ended() && !hasAhead && hasHeld && heldSeconds <= target;
        if (!atEnd) {
            const double position = hasAhead ? aheadSeconds : (hasHeld ? heldSeconds : -1.0);
            const bool backwards = hasHeld ? heldSeconds > target : !hasAhead;
            if (backwards || !forwardIsCheaper(position, target)) {
                if (auto sought = seekBefore(target); !sought) return sought.error();
            }
            for (;;) {
                if (!hasAhead) {
                    if (pump.ended()) break;
                    auto decoded = decodeAhead();
                    if (!decoded) return decoded.error();
                    if (!hasAhead) break;
                }
                if (aheadSeconds > target) break;
                promoteAhead();
            }
            // A seek that could not go before the target leaves only a later frame; the
            // first frame of the stream is the answer for times before it.
            if (!hasHeld && hasAhead) promoteAhead();
        }
        if (!hasHeld) return failure(AVERROR_EOF, "No video frame in");
        return deliverHeld();
    }

    Result<std::optional<VideoFrame>> nextFrame() {
        if (!hasAhead) {
            if (pump.ended()) return std::optional<VideoFrame>();
            auto decoded = decodeAhead();
            if (!decoded) return decoded.error();
            if (!hasAhead) return std::optional<VideoFrame>();
        }
        promoteAhead();
        auto frame = deliverHeld();
        if (!frame) return frame.error();
        return std::optional<VideoFrame>(std::move(*frame));
    }
};

Result<MovieReader> MovieReader::open(const std::filesystem::path& path, MovieReaderOptions options) {
    auto opened = openMovieInput(path, options.stopped);
    if (!opened) return opened.error();
    auto state = std::make_unique<State>(options.maxSide);
    state->name = path.filename().string();
    state->keepPlanes = options.keepPlanes;
    state->input = std::move(*opened);

    auto chosen = useFirstStream(*state->input, AVMEDIA_TYPE_VIDEO, "video", state->name);
    if (!chosen) return chosen.error();
    state->stream = *chosen;
    state->streamIndex = state->stream->index;
    AVStream& stream = *state->stream;
    state->keyFramesOnly = options.nearness == Nearness::keyFrameWhenGiant &&
                           isGiantMovie(stream.codecpar->width, stream.codecpar->height, options.giantPixels);
    if (state->keyFramesOnly) {
        // Before the decoder exists: waiting holds nothing, and the turn covers every picture
        // the decoder will hold.
        DecodeGate& gate = options.gate != nullptr ? *options.gate : DecodeGate::giantPictures();
        state->turn = gate.take(options.stopped);
        if (!state->turn) return Error{ErrorDomain::cancelled, "Stopped before \"" + state->name + "\" was read."};
    }
    // A key frame alone needs no other picture, and one thread holds no frame of its own.
    const bool oneThread = options.oneThread || state->keyFramesOnly;
    auto decoder =
        openStreamDecoder(stream, oneThread ? DecoderThreads::Single : DecoderThreads::PerCore, "video", state->name);
    if (!decoder) return decoder.error();
    state->decoder = std::move(*decoder);
    // The frames between key frames are read and dropped undecoded, so nothing refers to a
    // picture but the key frame itself.
    if (state->keyFramesOnly) state->decoder->skip_frame = AVDISCARD_NONKEY;
    state->pump =
        DecoderPump(*state->input, *state->decoder, *state->packet, state->streamIndex, std::move(options.stopped));

    state->quarterTurns = displayQuarterTurns(stream);
    state->timeBase = av_q2d(stream.time_base);
    state->frameRate = safeQ2d(stream.avg_frame_rate);
    if (state->frameRate <= 0) state->frameRate = safeQ2d(stream.r_frame_rate);
    if (state->frameRate <= 0) state->frameRate = 60.0;  // a guess that only sets the tolerance
    const AVFormatContext& input = *state->input;
    if (input.duration != AV_NOPTS_VALUE && input.duration > 0) {
        state->durationSeconds = static_cast<double>(input.duration) / AV_TIME_BASE;
    } else if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) {
        state->durationSeconds = static_cast<double>(stream.duration) * state->timeBase;
    }

    // Decoding the first frame up front proves the video decodes at all and fixes where the
    // stream starts, which every later request is measured against.
    auto first = state->decodeAhead();
    if (!first) return first.error();
    if (!state->hasAhead) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR_INVALIDDATA,
                                  "The movie \"" + state->name + "\" has no video frame");
    }
    state->firstFrameSeconds = state->aheadSeconds;
    state->firstFramePts =
        state->ahead->best_effort_timestamp != AV_NOPTS_VALUE ? state->ahead->best_effort_timestamp : 0;
    return MovieReader(std::move(state));
}

MovieReader::MovieReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
MovieReader::MovieReader(MovieReader&&) noexcept = default;
MovieReader& MovieReader::operator=(MovieReader&&) noexcept = default;
MovieReader::~MovieReader() = default;

int MovieReader::width() const {
    const AVCodecParameters& codec = *state_->stream->codecpar;
    return state_->quarterTurns % 2 == 0 ? codec.width : codec.height;
}
int MovieReader::height() const {
    const AVCodecParameters& codec = *state_->stream->codecpar;
    return state_->quarterTurns % 2 == 0 ? codec.height : codec.width;
}
QSize MovieReader::outputSize() const {
    const AVCodecParameters& codec = *state_->stream->codecpar;
    const QSize encoded = state_->converter.outputSize(codec.width, codec.height);
    return state_->quarterTurns % 2 == 0 ? encoded : encoded.transposed();
}
double MovieReader::frameRate() const { return state_->frameRate; }
double MovieReader::frameDurationSeconds() const { return 1.0 / state_->frameRate; }
double MovieReader::durationSeconds() const { return state_->durationSeconds; }
double MovieReader::firstFrameSeconds() const { return state_->firstFrameSeconds; }

double MovieReader::roundingSeconds() const {
    return std::min(std::max(kRoundingSeconds, state_->timeBase / 2), frameDurationSeconds() / 2);
}

Result<VideoFrame> MovieReader::frameAt(double timeSeconds) { return state_->frameAt(timeSeconds, roundingSeconds()); }

Result<VideoFrame> MovieReader::frameAt(double timeSeconds, double toleranceSeconds) {
    return state_->frameAt(timeSeconds, toleranceSeconds);
}

Result<std::optional<VideoFrame>> MovieReader::nextFrame() { return state_->nextFrame(); }

int MovieReader::seekCount() const { return state_->seeks; }

int MovieReader::decodeErrors() const { return state_->pump.skipped() + state_->damagedPictures; }

bool MovieReader::reachedEnd() const { return state_->pump.ended() && !state_->hasAhead; }

bool MovieReader::keyFramesOnly() const { return state_->keyFramesOnly; }

void MovieReader::setStopCheck(std::function<bool()> stopped) { state_->pump.setStopCheck(std::move(stopped)); }

}  // namespace lumivid
