#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QSize>
#include <QSizeF>

#include "core/common/error.h"
#include "core/composition/composition_frame_source.h"
#include "core/composition/reel_composition.h"
#include "core/playback/draw_ahead.h"
#include "core/playback/player.h"
#include "core/playback/sound_output.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

// The editor's player. Frames are decoded (DecodeAhead) and drawn (DrawAhead) a few ahead of
// the screen's 60 Hz pull on threads of their own; the screen's call only picks the newest
// finished frame that is due. The time while playing is the sound's played position, so the
// pictures follow the sound and a late picture is skipped while the sound never is; with no
// sound to follow, a steady clock counts from where play() started.
class PreviewPlayer final : public Player {
public:
    // `stopped` as for CompositionFrameSource::open.
    using OpenFrames = std::function<Result<CompositionFrameSource>(const ReelComposition&, QSizeF sourceSize,
                                                                    const std::function<bool()>& stopped)>;

    // The longest side of the pictures the preview decodes. Its canvas, 1600 pixels long, shows
    // a zoom of 2 from 3200 of them; a recording of any screen up to 4K stays at its size and
    // hands on the decoder's own planes, while a larger movie is shrunk as it is decoded, so
    // the dozens of pictures held ahead and kept for a new look stay what a 4K screen's cost.
    static constexpr int kPictureMaxSide = 3840;
    // Opens a composition's movies with pictures no larger than kPictureMaxSide a side, on one
    // decoding thread for recordings up to 4K (a seek decodes frame after frame, which frame
    // threads cannot share out).
    static Result<CompositionFrameSource> openForPreview(const ReelComposition& composition, QSizeF sourceSize,
                                                         const std::function<bool()>& stopped = {});

    struct Options {
        double fps = 60;
        // A tenth of a second drawn ahead rides out a drawing or decoding thread kept from the
        // processor for as long (a 1600 x 900 canvas is 5.8 MB, a 1080p decoded picture 3 MB).
        std::size_t framesDrawnAhead = 6;
        std::size_t framesDecodedAhead = 4;
        // Seconds of a steady clock; the system's when empty. Tests drive one by hand.
        std::function<double()> steadySeconds;
        // Where the sound goes and whose position is the time while playing; none keeps time
        // with the steady clock alone.
        std::unique_ptr<SoundOutput> sound;
        // Opens a composition's movies for decoding; openForPreview() when empty.
        OpenFrames openFrames;
        // Runs on the drawing thread before each frame is drawn (see DrawAhead); tests only.
        std::function<void()> beforeDrawing;
    };

    explicit PreviewPlayer(Options options);
    ~PreviewPlayer() override;
    PreviewPlayer(const PreviewPlayer&) = delete;
    PreviewPlayer& operator=(const PreviewPlayer&) = delete;

    // A player that plays through the computer's sound output when it has one.
    static std::unique_ptr<PreviewPlayer> withSpeaker();
    // Opens with `openFrames`; gives none for a composition of the movies open (see replace()).
    // An opening under way when the player ends stops between packets: it reads the stream
    // information and decodes a first picture, seconds of work for a giant movie.
    MovieOpener movieOpener() const override;
    // A new timeline of the same movies (an edit of the trims, cuts or speeds) opens nothing:
    // decoding goes on over the movies open. Other movies come opened in `movies`, else they
    // are opened on the calling thread (reading the container and decoding one frame); the
    // sound is opened on the sound output's thread.
    using Player::replace;
    Status replace(std::shared_ptr<const ReelComposition> composition, std::shared_ptr<const FrameRenderer> renderer,
                   QSize size, std::shared_ptr<OpenedMovies> movies) override;
    void setRenderer(std::shared_ptr<const FrameRenderer> renderer, QSize size) override;
    bool hasItem() const override { return composition_ != nullptr; }

    void play() override;
    void pause() override;
    bool isPlaying() const override;

    void seek(double outputSeconds) override;
    double currentTime() const override;

    std::optional<PlayerFrame> frameForNow() override;
    std::optional<ShownSource> shownSource() const override;

    // Frames decoded from the current composition's movies, for a check that a new look decodes
    // nothing again.
    std::int64_t decodedCount() const;
    // Whether sound goes out through an output (which keeps the time while it plays).
    bool hasSound() const { return sound_ != nullptr; }
    // Frames drawn ahead and waiting for their time.
    std::size_t framesWaiting() const { return drawing_.waiting(); }
    std::size_t framesDrawnAhead() const { return drawing_.capacity(); }

private:
    double duration() const;
    double clockSeconds() const;
    // Pauses at the end once the time has reached it.
    void settleAtEnd();

    const double fps_;
    const std::size_t framesDecodedAhead_;
    const std::function<double()> steadySeconds_;
    const OpenFrames openFrames_;
    std::unique_ptr<SoundOutput> sound_;
    DrawAhead drawing_;

    std::shared_ptr<const ReelComposition> composition_;
    // The composition the decoder's movies were opened for.
    std::shared_ptr<const ReelComposition> opened_;
    // Set as the player ends, for the openings its movieOpener() started elsewhere.
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<const FrameRenderer> renderer_;
    QSize size_;
    bool playing_ = false;
    double position_ = 0;  // while paused; while playing, where play() or the last seek began
    // The steady clock's reading at position_, and at the sound's last reading: without sound,
    // or when it stops saying, the time goes on from there.
    mutable double steadyAt_ = 0;
    mutable double steadyFrom_ = 0;
};

}  // namespace lumivid
