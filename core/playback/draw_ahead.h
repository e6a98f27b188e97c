#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include <QImage>
#include <QSize>

#include "core/composition/composition_frame_source.h"
#include "core/media/recycled_pictures.h"
#include "core/playback/decode_ahead.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

// A drawn output frame, ready for the screen.
struct DrawnFrame {
    std::shared_ptr<const QImage> image;
    double outputSeconds = 0;
    std::int64_t index = 0;
};

// Draws the frames a DecodeAhead decodes, a few ahead of their showing, on a thread of its own,
// so the screen's timer only picks a finished canvas. It keeps the decoded pictures of the
// frame on screen and of the frames drawn ahead: a new look redraws them without decoding
// anything again, the frame on screen first when nothing plays, so a paused preview shows the
// new look within one drawing. Canvases come from a recycling pool: a canvas's memory is
// drawn into again once the screen and the queue have both let go of it.
//
// The calls come from one thread (the player's); the drawing thread is the object's own, and
// it is also where replaced decoders are stopped, since stopping one waits for its decoding.
class DrawAhead {
public:
    // `beforeDrawing`, when given, runs on the drawing thread before each drawing, outside the
    // lock: a test holds the thread there to hand a frame out while it is drawn.
    explicit DrawAhead(std::size_t capacity, std::function<void()> beforeDrawing = {});
    ~DrawAhead();
    DrawAhead(const DrawAhead&) = delete;
    DrawAhead& operator=(const DrawAhead&) = delete;

    // Frames come from `frames` from now on, drawn with `renderer` at `size`; whatever was
    // drawn before, the frame on screen's pictures included, belongs to the old movies and is
    // dropped. Pass the decoder's `ready` call on to frameDecoded().
    void setSource(std::unique_ptr<DecodeAhead> frames, std::shared_ptr<const FrameRenderer> renderer, QSize size);
    // A new timeline over the movies the decoder has open: frames come for `composition` from
    // `outputSeconds` on, drawn with `renderer` at `size`; whatever was drawn before is dropped.
    // False, changing nothing, when the composition needs other movies (then setSource() with
    // newly opened ones).
    bool recompose(const ReelComposition& composition, double outputSeconds,
                   std::shared_ptr<const FrameRenderer> renderer, QSize size);
    // A new look: the frames kept are drawn again with it.
    void setRenderer(std::shared_ptr<const FrameRenderer> renderer, QSize size);
    // Drops every frame drawn ahead and has the decoder go on from `outputSeconds`.
    void seek(double outputSeconds);
    // While playing, the frame on screen is soon replaced and is not redrawn for a new look,
    // and the decoder keeps fewer pictures (DecodeAhead::setPlaying()).
    void setPlaying(bool playing);

    // The newest drawn frame whose time is at or before `outputSeconds`, dropping the older ones
    // waiting before it; none when no such frame is drawn.
    std::optional<DrawnFrame> take(double outputSeconds);

    // The pictures of the frame on screen (the last one take() handed out); none before the
    // first, and from a seek or a new source or timeline until take() hands out its frame.
    std::optional<CompositionPictures> shownPictures() const;

    // Tells the drawing thread that the decoder has a frame (the decoder's `ready` call).
    void frameDecoded();

    // Frames the current decoder has decoded since it was made.
    std::int64_t decodedCount() const;
    // Frames drawn ahead and waiting to be shown, and how many it draws ahead at most.
    std::size_t waiting() const;
    std::size_t capacity() const { return capacity_; }

private:
    struct Entry {
        std::uint64_t id = 0;
        std::int64_t index = 0;
        double seconds = 0;
        CompositionPictures pictures;
        std::shared_ptr<const QImage> image;
        std::uint64_t look = 0;  // the renderer its image was drawn with
        bool redraw = false;     // the frame on screen drawn again
        // The renderer a drawing in flight draws it again with; 0: none. Kept apart from `look`:
        // a frame handed out while it is drawn again shows the look it was drawn with, and the
        // screen must then get the new one.
        std::uint64_t redrawing = 0;
    };
    struct Job {
        std::uint64_t serial = 0;
        std::uint64_t look = 0;
        std::shared_ptr<const FrameRenderer> renderer;
        QSize size;
        std::optional<std::uint64_t> entryId;  // an entry drawn again
        Entry fresh;                           // else a new entry, or the frame on screen
    };

    // Everything in hand belongs to other movies or another timeline: dropped.
    void startOverLocked(std::shared_ptr<const FrameRenderer> renderer, QSize size);
    // Drawn with another look than the newest, and not being drawn with it now.
    bool needsDrawingAgain(const Entry& entry) const;
    std::size_t waitingLocked() const;
    bool workWaitingLocked() const;
    std::optional<Job> nextJobLocked();
    std::shared_ptr<const QImage> draw(const Job& job, const CompositionPictures& pictures);
    void place(Job job, std::shared_ptr<const QImage> image);
    void run(std::stop_token stop);

    const std::size_t capacity_;
    const std::function<void()> beforeDrawing_;
    RecycledPictures canvases_;

    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    std::unique_ptr<DecodeAhead> frames_;
    std::vector<std::unique_ptr<DecodeAhead>> retired_;  // stopped on the drawing thread
    std::shared_ptr<const FrameRenderer> renderer_;
    QSize size_;
    std::uint64_t look_ = 0;
    std::uint64_t serial_ = 0;  // a seek or a new source makes every frame in hand stale
    std::uint64_t nextId_ = 1;
    std::deque<Entry> drawn_;      // in time order, not yet handed out
    std::optional<Entry> screen_;  // the last one handed out, without its canvas
    bool playing_ = false;
    bool reportedFailure_ = false;  // for the current serial

    std::jthread thread_;  // last: it starts when everything above is ready
};

}  // namespace lumivid
