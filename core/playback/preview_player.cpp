#include "core/playback/preview_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "core/common/log.h"
#include "core/playback/decode_ahead.h"
#include "core/playback/speaker_output.h"

namespace lumivid {

namespace {

// A paused seek decodes from the key frame before the place to the frame there, each frame
// after the one before it: frame threads cannot share that out, they only add frames in flight
// beside it, and one thread kept from the processor stalls the others. On one thread the frame
// came sooner on two cores and on four alike (a 1080p60 recording with a key frame every
// second, on a busy machine: p95 104 to 134 ms against 128 to 171 with a thread per core).
// One thread still decodes a 4K picture sixty times a second; larger recordings play on a
// thread per core.
constexpr double kOneThreadMostPixels = 3840.0 * 2160.0;

double systemSteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// What this player's opener gives: the frame source, taken over by the first replace() given it.
struct OpenedFrames final : OpenedMovies {
    explicit OpenedFrames(CompositionFrameSource opened) : source(std::move(opened)) {}
    std::optional<CompositionFrameSource> source;
};

}  // namespace

PreviewPlayer::PreviewPlayer(Options options)
    : fps_(options.fps > 0 ? options.fps : 60),
      framesDecodedAhead_(std::max<std::size_t>(options.framesDecodedAhead, 1)),
      steadySeconds_(options.steadySeconds ? std::move(options.steadySeconds) : systemSteadySeconds),
      openFrames_(options.openFrames ? std::move(options.openFrames) : OpenFrames([](const ReelComposition& composition,
                                                                                       QSizeF sourceSize,
                                                                                       const std::function<bool()>& stopped) {
          return openForPreview(composition, sourceSize, stopped);
      })),
      sound_(std::move(options.sound)),
      drawing_(options.framesDrawnAhead, std::move(options.beforeDrawing)) {}

PreviewPlayer::~PreviewPlayer() {
    ended_->store(true);
    if (sound_) sound_->stop();
}

std::unique_ptr<PreviewPlayer> PreviewPlayer::withSpeaker() {
    Options options;
    options.sound = SpeakerOutput::open();
    if (!options.sound) qCInfo(lcPlayback) << "No sound output device: the preview keeps time without sound.";
    return std::make_unique<PreviewPlayer>(std::move(options));
}

Result<CompositionFrameSource> PreviewPlayer::openForPreview(const ReelComposition& composition, QSizeF sourceSize,
                                                             const std::function<bool()>& stopped) {
    const bool small = sourceSize.width() * sourceSize.height() <= kOneThreadMostPixels;
    return CompositionFrameSource::open(composition, sourceSize, kPictureMaxSide,
                                        small ? CompositionFrameSource::Threads::one
                                              : CompositionFrameSource::Threads::perCore,
                                        stopped);
}

MovieOpener PreviewPlayer::movieOpener() const {
    return [open = openFrames_, opened = opened_, ended = ended_](
               const ReelComposition& composition, QSizeF sourceSize) -> Result<std::shared_ptr<OpenedMovies>> {
        if (opened && CompositionFrameSource::sameMovies(*opened, composition)) return std::shared_ptr<OpenedMovies>();
        auto source = open(composition, sourceSize, [ended] { return ended->load(); });
        if (!source) return source.error();
        return std::shared_ptr<OpenedMovies>(std::make_shared<OpenedFrames>(std::move(*source)));
    };
}

Status PreviewPlayer::replace(std::shared_ptr<const ReelComposition> composition,
                              std::shared_ptr<const FrameRenderer> renderer, QSize size,
                              std::shared_ptr<OpenedMovies> movies) {
    if (!composition || !renderer) {
        return Error{ErrorDomain::lumivid, "The reel could not be prepared for playing.",
                     "replace() without a composition or a renderer"};
    }
    pause();
    const double kept = std::clamp(position_, 0.0, std::max(0.0, composition->duration()));
    // A new timeline of the same reel (a cut, a trim, a speed) decodes on over the movies open.
    if (!drawing_.recompose(*composition, kept, renderer, size)) {
        std::optional<CompositionFrameSource> source;
        if (auto* given = dynamic_cast<OpenedFrames*>(movies.get());
            given && given->source && CompositionFrameSource::sameMovies(given->source->composition(), *composition)) {
            source = std::exchange(given->source, std::nullopt);
            source->recompose(*composition);
        } else {
            auto opened = openFrames_(*composition, renderer->sourceSize(), {});
            if (!opened) {
                logError(lcPlayback(), "Opening the reel for the preview", opened.error());
                return opened.error();
            }
            source.emplace(std::move(*opened));
        }
        DrawAhead* drawing = &drawing_;
        auto frames = std::make_unique<DecodeAhead>(std::move(*source), DecodeAhead::Options{fps_, framesDecodedAhead_},
                                                    kept, [drawing] { drawing->frameDecoded(); });
        drawing_.setSource(std::move(frames), renderer, size);
        opened_ = composition;
    }
    if (sound_) sound_->setComposition(composition);
    composition_ = std::move(composition);
    renderer_ = std::move(renderer);
    size_ = size;
    position_ = kept;
    return success();
}

void PreviewPlayer::setRenderer(std::shared_ptr<const FrameRenderer> renderer, QSize size) {
    if (!renderer) return;
    renderer_ = std::move(renderer);
    size_ = size;
    if (composition_) drawing_.setRenderer(renderer_, size_);
}

double PreviewPlayer::duration() const { return composition_ ? std::max(0.0, composition_->duration()) : 0.0; }

double PreviewPlayer::clockSeconds() const {
    const double now = steadySeconds_();
    if (sound_) {
        if (const auto heard = sound_->playedSeconds()) {
            // Kept as the steady clock's starting point, so a sound that stops saying (a device
            // that fails) leaves the time going on from where the sound was.
            steadyFrom_ = *heard;
            steadyAt_ = now;
            return *heard;
        }
    }
    return steadyFrom_ + (now - steadyAt_);
}

void PreviewPlayer::settleAtEnd() {
    if (!playing_ || clockSeconds() < duration()) return;
    playing_ = false;
    position_ = duration();
    if (sound_) sound_->stop();
    drawing_.setPlaying(false);
}

void PreviewPlayer::play() {
    settleAtEnd();
    if (!composition_ || playing_) return;
    playing_ = true;
    steadyFrom_ = position_;
    steadyAt_ = steadySeconds_();
    if (sound_) sound_->start(position_);
    drawing_.setPlaying(true);
}

void PreviewPlayer::pause() {
    settleAtEnd();
    if (!playing_) return;
    position_ = std::min(clockSeconds(), duration());
    playing_ = false;
    if (sound_) sound_->stop();
    drawing_.setPlaying(false);
}

bool PreviewPlayer::isPlaying() const { return playing_ && clockSeconds() < duration(); }

void PreviewPlayer::seek(double outputSeconds) {
    if (!composition_) return;
    const double t = std::isfinite(outputSeconds) ? std::clamp(outputSeconds, 0.0, duration()) : 0.0;
    position_ = t;
    if (playing_) {
        steadyFrom_ = t;
        steadyAt_ = steadySeconds_();
        if (sound_) sound_->start(t);
    }
    drawing_.seek(t);
}

double PreviewPlayer::currentTime() const {
    if (!playing_) return position_;
    return std::min(clockSeconds(), duration());
}

std::optional<PlayerFrame> PreviewPlayer::frameForNow() {
    if (!composition_) return std::nullopt;
    const double now = currentTime();
    settleAtEnd();
    auto drawn = drawing_.take(now);
    if (!drawn) return std::nullopt;
    return PlayerFrame{std::move(drawn->image), drawn->outputSeconds, drawn->index};
}

std::optional<ShownSource> PreviewPlayer::shownSource() const {
    if (!composition_ || isPlaying()) return std::nullopt;
    auto pictures = drawing_.shownPictures();
    if (!pictures) return std::nullopt;
    return ShownSource{std::move(*pictures)};
}

std::int64_t PreviewPlayer::decodedCount() const { return drawing_.decodedCount(); }

}  // namespace lumivid
