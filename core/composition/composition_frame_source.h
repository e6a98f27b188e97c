#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QImage>
#include <QSizeF>

#include "core/common/error.h"
#include "core/composition/reel_composition.h"
#include "core/media/movie_reader.h"

namespace lumivid {

// The source pictures of one output frame, ready for FrameRenderer::render.
// Pictures come as the decoder's 4:2:0 planes where the movies have them, so only what a frame
// shows is ever converted (DecodedPicture::toImage() gives the whole picture where needed).
struct CompositionPictures {
    // The recording at that moment, or black at the source size where it has no picture.
    DecodedPicture screen;
    // The camera at that moment; none without camera or where the camera movie has nothing.
    std::optional<DecodedPicture> camera;
    double sourceSeconds = 0;  // the source time the frame is drawn for

    // How the recording's picture came, where the frame shows one: the renders tell a
    // damaged or cut-short recording from a healthy one by it.
    struct ScreenRead {
        double wantedSeconds = 0;  // the recording's time the frame asks for
        double gotSeconds = 0;     // the time of the picture delivered
        int decodeErrors = 0;      // the reader's count so far (MovieReader::decodeErrors)
        bool ended = false;        // no picture comes after this one
        bool damaged = false;      // the picture itself hides damage
    };
    std::optional<ScreenRead> screenRead;
};

// Decodes the pictures behind output frames of a composition. It owns one reader per movie, so
// every consumer (the player, an export, a test) opens its own source; asking for output times
// in rising order decodes forward without a seek. Used from one thread at a time.
class CompositionFrameSource {
public:
    // How the movies decode: on a thread per core, for throughput (an export), or on the
    // caller's thread alone, for the soonest single frame (see MovieReaderOptions::oneThread).
    enum class Threads { perCore, one };

    // `sourceSize` is the recording's pixel size, the size of the black stand-in picture.
    // `pictureMaxSide` 0 gives every picture at its full size, as a render needs; otherwise
    // pictures (and the stand-in) are shrunk, keeping their aspect, so that no side exceeds it:
    // for a preview, which never draws more pixels than that from them.
    // Fails when raw.mov cannot be opened for decoding; a camera movie that cannot be opened
    // only leaves the frames without camera.
    // `stopped` is asked before each packet the opening reads (see MovieReaderOptions::stopped),
    // and by the readers after it until setStopCheck() gives another.
    static Result<CompositionFrameSource> open(const ReelComposition& composition, QSizeF sourceSize,
                                               int pictureMaxSide = 0, Threads threads = Threads::perCore,
                                               const std::function<bool()>& stopped = {});

    CompositionFrameSource(CompositionFrameSource&&) noexcept;
    CompositionFrameSource& operator=(CompositionFrameSource&&) noexcept;
    ~CompositionFrameSource();

    // Fails only when the screen movie cannot be decoded; a camera picture that cannot be
    // decoded is left out.
    Result<CompositionPictures> picturesAt(double outputSeconds);

    const ReelComposition& composition() const;

    // Whether a source opened for `opened` reads every movie `other` needs: the same recording,
    // and the same camera movie where `other` shows one (opened only for a composition that
    // shows it). A new timeline of the same reel then decodes through recompose() without
    // opening anything again.
    static bool sameMovies(const ReelComposition& opened, const ReelComposition& other);
    // Decodes for `composition` from now on, over the movies already open; only for a
    // composition sameMovies() accepts against the one this source was opened for.
    void recompose(const ReelComposition& composition);
    // Asked before each packet its movies' readers read from now on: a picture far from its
    // key frame is tens of pictures decoded, seconds of them at 8192 x 8192, and a thread that
    // decodes for a consumer that stops it (the preview's, which a closing editor waits for)
    // must hear the stop between them. A request it stops fails with an error of the
    // `cancelled` domain.
    void setStopCheck(const std::function<bool()>& stopped);

private:
    struct State;
    explicit CompositionFrameSource(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace lumivid
