#include "core/composition/composition_sound.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/media/audio_reader.h"
#include "core/media/sound_tempo.h"

namespace lumivid {

namespace {

// Source sound is decoded and stretched this many frames at a time.
constexpr std::int64_t kChunkFrames = 8192;
// Rates this close to 1 are copied: the stretch would only add its own colour to the sound.
constexpr double kUnitRateSlack = 1e-9;
// The stretch gives up its last window or so when its input ends (up to ~50 ms of source per
// stage; SoundTempo keeps the length but fills that with silence). It is fed this much of what
// follows the piece, so the piece's own sound reaches the end of its length on the map; what
// comes out beyond that length is dropped.
constexpr std::int64_t kStretchTailFrames = CompositionSound::kSampleRate / 4;
// Every piece is entered by decoding this much before its first source frame and dropping it:
// the decoder and the resampler start a little off after a jump (the codec's overlap with the
// packet before, the filter's history), and are back on a continuous decode's samples well
// within it. So a piece sounds the same whether it was reached by reading on or by a seek.
constexpr std::int64_t kSeekPrerollFrames = CompositionSound::kSampleRate / 10;
// The stretch's output depends on all it has been fed since the piece began. Up to this much
// source into a stretched piece a seek starts the stretch at the piece's start and drops the
// output before the seek point, so it gives the very samples of a run from the start; further in
// it starts this far of source before the point, which sounds the same without being sample
// for sample equal, and keeps a seek as cheap wherever it lands.
constexpr std::int64_t kExactStretchSeekFrames = 2 * CompositionSound::kSampleRate;

}  // namespace

struct CompositionSound::State {
    std::vector<CompositionPiece> pieces;
    std::int64_t total = 0;
    std::int64_t position = 0;
    std::optional<AudioReader> reader;

    // The piece being played.
    struct Active {
        std::size_t index = 0;
        std::int64_t start = 0;  // output samples
        std::int64_t end = 0;
        std::int64_t sourceLeft = 0;  // source frames still to decode
        std::int64_t skip = 0;        // output frames to drop first (overlap by rounding)
        std::optional<SoundTempo> stretch;
        std::vector<float> ready;  // output of the piece not yet handed out
        bool flushed = false;
    };
    std::optional<Active> active;
    std::size_t nextPiece = 0;

    Status begin(std::size_t index) {
        const CompositionPiece& piece = pieces[index];
        Active a;
        a.index = index;
        a.start = sampleAt(piece.outputStart);
        a.end = sampleAt(piece.outputEnd());
        const std::int64_t sourceStart = sampleAt(piece.sourceStart);
        a.sourceLeft = sampleAt(piece.sourceEnd) - sourceStart;
        a.skip = std::max<std::int64_t>(position - a.start, 0);
        // Source frames passed over before decoding starts: only when the piece is entered
        // part way, after a seek.
        std::int64_t passed = 0;
        if (std::abs(piece.rate - 1.0) > kUnitRateSlack) {
            auto stretch = SoundTempo::create(piece.rate);
            if (!stretch) return stretch.error();
            a.stretch.emplace(std::move(*stretch));
            a.sourceLeft += kStretchTailFrames;
            const auto into = static_cast<std::int64_t>(std::llround(static_cast<double>(a.skip) * piece.rate));
            if (into > kExactStretchSeekFrames) {
                passed = into - kExactStretchSeekFrames;
                a.skip -= static_cast<std::int64_t>(std::llround(static_cast<double>(passed) / piece.rate));
            }
        } else {
            // Copied sound: output frame k of the piece is its source frame k.
            passed = a.skip;
            a.skip = 0;
        }
        a.sourceLeft -= passed;
        if (auto sought = seekSource(sourceStart + passed); !sought) return sought;
        active = std::move(a);
        nextPiece = index + 1;
        return success();
    }

    // Puts the reader at source frame `sample` with its decoder warmed up on what comes before,
    // as it is when it got there by reading on: after a jump the codec's first frame lacks its
    // overlap with the one before.
    Status seekSource(std::int64_t sample) {
        const std::int64_t from = std::max<std::int64_t>(sample - kSeekPrerollFrames, 0);
        if (auto sought = reader->seek(static_cast<double>(from) / kSampleRate); !sought) return sought;
        if (sample > from) {
            auto dropped = reader->read(sample - from);
            if (!dropped) return dropped.error();
        }
        return success();
    }

    void seek(std::int64_t to) {
        position = std::clamp<std::int64_t>(to, 0, total);
        active.reset();
        // The piece that plays at the new position (or the next one), chosen as read() moves on.
        nextPiece = 0;
        while (nextPiece < pieces.size() && sampleAt(pieces[nextPiece].outputEnd()) <= position) ++nextPiece;
    }

    // Decodes (and stretches) until `frames` output frames are ready or the piece is spent.
    Status fill(Active& a, std::int64_t frames) {
        while (static_cast<std::int64_t>(a.ready.size() / 2) < frames + a.skip && !a.flushed) {
            if (a.sourceLeft > 0) {
                const std::int64_t count = std::min(a.sourceLeft, kChunkFrames);
                auto sound = reader->read(count);
                if (!sound) return sound.error();
                a.sourceLeft -= count;
                if (a.stretch) {
                    auto stretched = a.stretch->process(*sound);
                    if (!stretched) return stretched.error();
                    a.ready.insert(a.ready.end(), stretched->begin(), stretched->end());
                } else {
                    a.ready.insert(a.ready.end(), sound->begin(), sound->end());
                }
            } else {
                if (a.stretch) {
                    auto rest = a.stretch->finish();
                    if (!rest) return rest.error();
                    a.ready.insert(a.ready.end(), rest->begin(), rest->end());
                }
                a.flushed = true;
            }
            if (a.skip > 0) {
                const std::int64_t dropped =
                    std::min<std::int64_t>(a.skip, static_cast<std::int64_t>(a.ready.size() / 2));
                a.ready.erase(a.ready.begin(), a.ready.begin() + dropped * 2);
                a.skip -= dropped;
            }
        }
        return success();
    }

    Status read(float* out, std::int64_t frameCount) {
        std::int64_t done = 0;
        while (done < frameCount && position < total) {
            if (!active || position >= active->end) {
                active.reset();
                while (nextPiece < pieces.size() && sampleAt(pieces[nextPiece].outputEnd()) <= position) {
                    ++nextPiece;
                }
                if (nextPiece >= pieces.size()) break;
                if (auto begun = begin(nextPiece); !begun) return begun;
            }
            Active& a = *active;
            const std::int64_t wanted = std::min(frameCount - done, total - position);
            if (position < a.start) {
                const std::int64_t silent = std::min(wanted, a.start - position);
                position += silent;
                done += silent;
                continue;
            }
            const std::int64_t count = std::min(wanted, a.end - position);
            if (auto filled = fill(a, count); !filled) return filled;
            // A piece may come a frame short of the map's length (its source and output ends
            // are rounded apart); the rest is silence, and any surplus is dropped with the piece.
            const std::int64_t have = std::min<std::int64_t>(count, static_cast<std::int64_t>(a.ready.size() / 2));
            std::copy_n(a.ready.begin(), have * 2, out + done * 2);
            a.ready.erase(a.ready.begin(), a.ready.begin() + have * 2);
            position += count;
            done += count;
        }
        // Beyond the last piece and past the end: silence, already in `out`.
        position += frameCount - done;
        return success();
    }
};

std::int64_t CompositionSound::sampleAt(double seconds) {
    return static_cast<std::int64_t>(std::llround(seconds * kSampleRate));
}

Result<CompositionSound> CompositionSound::open(const ReelComposition& composition) {
    auto state = std::make_unique<State>();
    state->total = std::max<std::int64_t>(sampleAt(composition.duration()), 0);
    if (composition.hasAudio) {
        state->pieces = composition.sound;
        auto reader = AudioReader::open(composition.screenURL);
        if (!reader) return reader.error();
        state->reader.emplace(std::move(*reader));
    }
    return CompositionSound(std::move(state));
}

CompositionSound::CompositionSound(std::unique_ptr<State> state) : state_(std::move(state)) {}
CompositionSound::CompositionSound(CompositionSound&&) noexcept = default;
CompositionSound& CompositionSound::operator=(CompositionSound&&) noexcept = default;
CompositionSound::~CompositionSound() = default;

std::int64_t CompositionSound::totalFrames() const { return state_->total; }
std::int64_t CompositionSound::position() const { return state_->position; }

void CompositionSound::seek(double outputSeconds) {
    state_->seek(std::isfinite(outputSeconds) ? sampleAt(std::clamp(outputSeconds, -1.0, 1e12)) : 0);
}

Result<std::vector<float>> CompositionSound::read(std::int64_t frameCount) {
    std::vector<float> out(static_cast<std::size_t>(std::max<std::int64_t>(frameCount, 0)) * 2, 0.0f);
    if (auto done = state_->read(out.data(), std::max<std::int64_t>(frameCount, 0)); !done) {
        return done.error();
    }
    return out;
}

}  // namespace lumivid
