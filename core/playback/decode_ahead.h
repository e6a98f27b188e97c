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

#include <QSizeF>

#include "core/common/error.h"
#include "core/composition/composition_frame_source.h"
#include "core/composition/reel_composition.h"
#include "core/playback/decoded_picture_cache.h"

namespace lumivid {

// One output frame decoded ahead of its showing.
struct AheadFrame {
    std::int64_t index = 0;  // output frame number on the frame grid
    // index / fps, except for the first frame after a seek: that one is decoded for the very
    // time sought, which may lie between two grid times.
    double outputSeconds = 0;
    std::uint64_t serial = 0;  // the seek it belongs to (0 before the first seek)
    CompositionPictures pictures;
};

// Decodes the pictures of a composition's output frames on a thread of its own, in order, into
// a queue of at most `capacity` frames, so a player that pulls a frame every refresh finds it
// decoded already. The thread decodes only while the queue has room, so memory stays bounded
// however long the reel. seek() moves the decoding elsewhere at once: the queue is emptied
// and every frame carries the serial of the seek it was decoded for, so a frame that was being
// decoded for the old place is dropped instead of shown (nothing waits for a queue to drain).
// The frame at a sought place shows exactly what the composition shows at that time, then the
// grid goes on. Stopping (stop() or the destructor) ends the thread before the next packet it
// reads, inside a frame too: a frame far from its key frame (a seek into a giant movie with
// one key frame) is seconds of decoding that a closing editor would otherwise wait for.
//
// The pictures of the frames decoded lately are kept by the movie times they show (a
// DecodedPictureCache), so a frame asked for again (the place a new timeline keeps, a seek back
// to a frame just shown) costs no decoding: a seek would decode again from the key frame before
// it. They outlive recompose(), which is what makes a timeline edit over the same movies cheap.
//
// The calls are meant for one consumer thread; the decoding thread is the object's own.
class DecodeAhead {
public:
    // What the pictures kept may hold. A paused player decodes about eleven frames at each place
    // it stops (the one shown, those drawn and decoded ahead), 3.1 MB each as a 1080p picture's
    // planes: this keeps the last four places of a 1080p recording (an edit's old and new
    // place, one to go back to, and the one on screen). A larger recording keeps fewer; the
    // memory stays the same. Part of it is shared with the frames in the queues, which hold the
    // same pictures.
    static constexpr std::size_t kPictureBytesKept = std::size_t{128} << 20;
    // While playing, only the newest frames are kept: the one on screen when play stops and
    // those decoded ahead of it. Every picture kept is a decoder buffer that new frames are not
    // decoded into; with the whole bound kept while playing, the decoder writes into memory left
    // alone longer, and playing took over a tenth more processor time on a busy two-core run.
    static constexpr std::size_t kPicturesKeptPlaying = 12;

    struct Options {
        double fps = 60;
        std::size_t capacity = 4;  // frames decoded and not yet taken
        std::size_t picturesKeptBytes = kPictureBytesKept;
    };

    // Opens the movies (see CompositionFrameSource::open) and starts decoding at output time 0.
    static Result<std::unique_ptr<DecodeAhead>> open(const ReelComposition& composition, QSizeF sourceSize,
                                                     Options options);
    // Starts decoding at `startSeconds`, as a seek there does. `ready` is called on the decoding
    // thread, without its lock, each time a frame joins the queue: a consumer that waits on other
    // things as well learns of it without blocking in next().
    DecodeAhead(CompositionFrameSource source, Options options, double startSeconds = 0,
                std::function<void()> ready = {});
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // Output frames in all: every grid time before the composition's end.
    std::int64_t frameCount() const;

    // Decoding goes on from the frame shown at `outputSeconds` (clamped to the reel, whose end
    // shows its last frame): that frame is decoded for `outputSeconds` itself and carries the
    // index of the grid time at or before it. Returns the serial the frames from there on carry.
    std::uint64_t seek(double outputSeconds);
    // Whether the movies open here are all `composition` needs (see recompose()).
    bool readsMoviesOf(const ReelComposition& composition) const;
    // Decoding goes on for `composition` (a new timeline over the same movies) from
    // `outputSeconds`, as a seek there, without opening the movies again. Only for a composition
    // readsMoviesOf() accepts. Returns the serial the frames from there on carry.
    std::uint64_t recompose(const ReelComposition& composition, double outputSeconds);

    // The next frame, waiting for it; none once the last frame has been taken (until a seek)
    // or after a stop. A frame that could not be decoded comes as its error, and decoding goes
    // on with the frame after it.
    std::optional<Result<AheadFrame>> next();
    // The next frame when one is decoded already, without waiting.
    std::optional<Result<AheadFrame>> tryNext();

    void stop();

    // While playing the pictures kept are fewer (see kPicturesKeptPlaying). Paused at first.
    void setPlaying(bool playing);

    // Frames decoded and waiting.
    std::size_t queued() const;
    // Frames decoded since opening, those dropped by seeks included; pictures kept and given
    // again are not counted.
    std::int64_t decodedCount() const;

private:
    struct Item {
        std::uint64_t serial = 0;
        std::int64_t index = 0;
        double seconds = 0;
        Result<CompositionPictures> pictures;
    };

    void aimLocked(double outputSeconds);
    double secondsOfLocked(std::int64_t index) const;
    void run(std::stop_token stop);
    std::optional<Result<AheadFrame>> takeLocked();
    bool endedLocked() const;
    // The pictures for `outputSeconds`: kept ones when they show the same movie times, else
    // decoded (`decoded` tells which). Decoding thread only.
    Result<CompositionPictures> picturesFor(double outputSeconds, bool playing, bool& decoded);

    // The screen and camera readers, touched only by the decoding thread once it runs; what
    // readsMoviesOf() compares is a copy taken when they were opened.
    CompositionFrameSource source_;
    const ReelComposition opened_;
    const Options options_;
    const std::function<void()> ready_;
    DecodedPictureCache kept_;  // the decoding thread's

    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    std::deque<Item> queue_;
    std::uint64_t serial_ = 0;
    std::int64_t nextToDecode_ = 0;  // for the current serial
    std::int64_t nextToTake_ = 0;    // for the current serial
    std::int64_t frameCount_ = 0;
    double duration_ = 0;
    std::optional<ReelComposition> recomposed_;  // for the decoding thread to take up
    std::int64_t soughtIndex_ = 0;               // the frame decoded for the sought time itself
    double soughtSeconds_ = 0;
    std::int64_t decoded_ = 0;
    bool stopped_ = false;
    bool playing_ = false;

    std::jthread thread_;  // started once everything above is ready
};

}  // namespace lumivid
