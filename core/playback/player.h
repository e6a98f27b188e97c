#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QImage>
#include <QSize>

#include "core/common/error.h"
#include "core/composition/reel_composition.h"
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

// What the editor plays: the edited composition of a reel drawn by a FrameRenderer at the
// preview's size, with its sound. All calls come from one thread (the editor's main thread);
// the implementation decodes, draws and plays sound on threads of its own.
//
// Times are output seconds (the finished video's timeline). The editor converts to and from
// source seconds with the composition's time map.
class Player {
public:
    virtual ~Player() = default;

    // Puts a new composition in the player (the timeline changed), drawn by `renderer` at
    // `size`. Playback pauses; the position is kept as far as the new composition reaches, and
    // the caller seeks right after. Fails when the movies cannot be opened; the player then
    // keeps what it had.
    virtual Status replace(std::shared_ptr<const ReelComposition> composition,
                           std::shared_ptr<const FrameRenderer> renderer, QSize size) = 0;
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
};

}  // namespace lumivid
