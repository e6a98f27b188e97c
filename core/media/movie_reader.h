#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "core/common/error.h"
#include "core/media/decode_gate.h"
#include "core/media/movie_limits.h"
#include "core/media/video_frame.h"

namespace lumivid {

// How near the asked time a delivered picture must be.
enum class Nearness {
    // The last frame at or before the time, decoded up to it: the preview, an export.
    exact,
    // A picture that stands for the moment (a thumbnail, a skimming frame, a still): exact for
    // an ordinary movie, but a giant one delivers the last key frame at or before the time,
    // decoded alone. Its other frames would each need the pictures they are predicted from, and
    // at 8192 x 8192 those are 100 MB apiece, so such a reader holds one picture instead of a
    // reference chain, decodes on one thread and waits for its turn at the gate while another
    // does the same.
    keyFrameWhenGiant,
};

struct MovieReaderOptions {
    // 0 delivers frames at their encoded size; otherwise they are shrunk (never enlarged) to
    // fit a maxSide x maxSide square, keeping their aspect. Thumbnails and stills use it.
    int maxSide = 0;
    // Deliver 8-bit 4:2:0 frames as their planes (VideoFrame::planes) instead of converting
    // them: for drawing, which then converts only what shows. Other frames come as pictures.
    // With maxSide, a frame that must shrink comes as planes shrunk to fit.
    bool keepPlanes = false;
    // Decode on the reader's own thread instead of a thread per core: for readers that deliver
    // one picture and run many at once (stills), where a decoder's threads each hold pictures
    // of their own and the readers already keep the cores busy.
    bool oneThread = false;
    // Asked before each packet the reader reads, for work that is stopped from elsewhere (a
    // closing window, the application's end): one picture of a movie with a key frame every ten
    // seconds can mean decoding hundreds of frames, and one picture of a giant movie is many
    // packets. A request (or the opening, which decodes the first frame) that finds it true ends
    // with an error of the `cancelled` domain; the reader stays usable.
    std::function<bool()> stopped = {};
    Nearness nearness = Nearness::exact;
    // With Nearness::keyFrameWhenGiant: from how many pixels a movie counts as giant (tests
    // make a small movie count), and the gate its readers take turns at, null for the one
    // every background decode of a giant movie shares (DecodeGate::giantPictures). A turn is
    // held from the opening to the reader's end; a reader stopped while it waits for one
    // fails to open with an error of the `cancelled` domain.
    long long giantPixels = kGiantMoviePixels;
    DecodeGate* gate = nullptr;
};

// Decodes the first video stream of a movie. Frames are decoded in order; asking for a later
// time decodes forward from where the reader stands, and only a jump backwards or far ahead
// costs a seek. A reader is used from one thread at a time.
class MovieReader {
public:
    // Fails when the file cannot be opened, holds no video, or its first frame cannot be
    // decoded.
    static Result<MovieReader> open(const std::filesystem::path& path, MovieReaderOptions options = {});

    MovieReader(MovieReader&&) noexcept;
    MovieReader& operator=(MovieReader&&) noexcept;
    ~MovieReader();

    // Displayed frame size (the encoded size turned by the stream's display matrix, so a phone
    // movie stored sideways reads upright), and the size of the delivered pictures (smaller
    // under maxSide). Delivered pictures are always upright.
    int width() const;
    int height() const;
    QSize outputSize() const;
    double frameRate() const;             // frames per second as the stream states it
    double frameDurationSeconds() const;  // 1 / frameRate
    double durationSeconds() const;       // the container's, else the stream's
    double firstFrameSeconds() const;     // presentation time of the first frame
    // The default tolerance of frameAt: a millisecond, or half a tick of the stream's clock
    // where that is coarser, never more than half a frame.
    double roundingSeconds() const;

    // The last frame whose presentation time is at or before `timeSeconds + toleranceSeconds`.
    // By default that is the frame on screen at that time: the tolerance only absorbs rounding
    // (the callers' clocks, and a container that stores times in whole ticks, such as
    // Matroska's milliseconds), so asking for the exact time of frame n never gives frame
    // n - 1, and a time just before frame n never gives frame n. Times before the first frame
    // give the first frame, times past the end the last.
    Result<VideoFrame> frameAt(double timeSeconds);
    Result<VideoFrame> frameAt(double timeSeconds, double toleranceSeconds);

    // The frame after the one delivered last (the first frame on a fresh reader); none at the
    // end of the movie.
    Result<std::optional<VideoFrame>> nextFrame();

    // How many times the reader has had to seek: a diagnostic for the cost of an access
    // pattern (playing forward should cost none).
    int seekCount() const;

    // How many times the decoder met damage so far: pictures or packets it refused and passed
    // over, pictures it delivered with damage hidden, and pictures decoded after such damage and
    // before the next whole key frame (predicted from a damaged picture, they are smeared). A
    // healthy movie has none.
    int decodeErrors() const;
    // Decoding has reached the end of the stream: no picture comes after the one delivered
    // last, whatever time is asked for.
    bool reachedEnd() const;
    // The reader delivers key frames alone (Nearness::keyFrameWhenGiant over a giant movie).
    bool keyFramesOnly() const;

    // Replaces the stop given at the open (MovieReaderOptions::stopped), for a reader opened
    // on one thread and read on another that is stopped its own way: the preview's decoding
    // thread, which a closing editor waits for. Asked before each packet from then on.
    void setStopCheck(std::function<bool()> stopped);

private:
    struct State;
    explicit MovieReader(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace lumivid
