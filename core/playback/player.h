#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QSize>
#include <QSizeF>

#include "core/common/error.h"
#include "core/composition/reel_composition.h"
#include "core/playback/shown_source.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

// One finished preview frame, handed to the screen.
struct PlayerFrame {
    // The drawn canvas. Shared so the screen can keep it while the player goes on; the player
    // reuses a picture's memory only once nobody else holds it.
    std::shared_ptr<const QImage> image;
    double outputSeconds = 0;  // when it shows on the output timeline
    std::int64_t index = 0;    // output frame number at the player's frame rate
};

// A composition's movies opened for a player away from the thread that drives it. What is inside
// belongs to the player whose opener made it; replace() takes it over.
class OpenedMovies {
public:
    virtual ~OpenedMovies() = default;
};

// Opens a composition's movies (of a recording `sourceSize` pixels large) for a player. Carries
// copies of all it needs, so it runs on any thread, while the player goes on or after it is
// gone. Gives none when the movies the player had open as the opener was made serve already.
using MovieOpener =
    std::function<Result<std::shared_ptr<OpenedMovies>>(const ReelComposition& composition, QSizeF sourceSize)>;

// What the editor plays: the edited composition of a reel drawn by a FrameRenderer at the
// preview's size, with its sound. All calls come from one thread (the editor's main thread);
// the implementation decodes, draws and plays sound on threads of its own.
//
// Times are output seconds (the finished video's timeline). The editor converts to and from
// source seconds with the composition's time map.
class Player {
public:
    virtual ~Player() = default;

    // Opening movies reads their files, a few hundred milliseconds for a long recording on a
    // busy machine: a caller that must never wait on a file runs this opener on another thread
    // and hands what it gives to replace().
    virtual MovieOpener movieOpener() const = 0;
    // Puts a new composition in the player (the timeline changed), drawn by `renderer` at
    // `size`. Playback pauses; the position is kept as far as the new composition reaches, and
    // the caller seeks right after. `movies` are the composition's movies opened beforehand by
    // movieOpener(); without them, movies the player has not open are opened here, on the
    // calling thread. Fails when the movies cannot be opened; the player then keeps what it had.
    virtual Status replace(std::shared_ptr<const ReelComposition> composition,
                           std::shared_ptr<const FrameRenderer> renderer, QSize size,
                           std::shared_ptr<OpenedMovies> movies) = 0;
    Status replace(std::shared_ptr<const ReelComposition> composition, std::shared_ptr<const FrameRenderer> renderer,
                   QSize size) {
        return replace(std::move(composition), std::move(renderer), size, nullptr);
    }
    // A new look for the same composition: later frames are drawn with `renderer` at `size`,
    // without reopening the movies. Frames already drawn ahead are drawn again; while paused
    // the frame on screen is redrawn at once (it comes from frameForNow()).
    virtual void setRenderer(std::shared_ptr<const FrameRenderer> renderer, QSize size) = 0;
    // True once replace() has succeeded.
    virtual bool hasItem() const = 0;

    virtual void play() = 0;
    virtual void pause() = 0;
    // True from play() until pause(), a replace(), or the end of the composition (the player
    // pauses itself there and stays at the end).
    virtual bool isPlaying() const = 0;

    // Exact: the frame shown afterwards is the one the composition shows at `outputSeconds`
    // (clamped to [0, duration]).
    virtual void seek(double outputSeconds) = 0;
    // The position now: while playing, the sound's played position when sound plays, else a
    // steady clock from where play() started; while paused, where it stopped or was sought.
    virtual double currentTime() const = 0;

    // The newest frame due at currentTime() that has not been handed out yet; none when the
    // frame on screen is still the right one (or nothing is drawn yet). Cheap: called 60
    // times a second by the screen's timer.
    virtual std::optional<PlayerFrame> frameForNow() = 0;

    // While paused, the decoded source moment of the frame on screen (the last one frameForNow()
    // handed out), to draw it otherwise without decoding it again; none while playing, before
    // the first frame, from a seek or a new composition until its frame is handed out, or when
    // the player does not know it. Cheap: copies of shared pictures, nothing converted.
    virtual std::optional<ShownSource> shownSource() const = 0;
};

}  // namespace lumivid
