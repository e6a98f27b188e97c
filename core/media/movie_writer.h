#pragma once

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "core/common/error.h"

namespace lumivid {

enum class VideoCodec { h264, hevc };
enum class H264Profile { high, main, baseline };
// How H.264 codes its symbols: arithmetic coding (CABAC) for the smallest file at a quality, or
// variable-length codes (CAVLC), several times cheaper to decode for a tenth more bits.
enum class H264EntropyCoding { cabac, cavlc };
enum class SoundTrack { none, aac };
// Where the movie's index goes: at the front lets players start before the whole file has
// arrived (shared files), at the end saves the rewrite pass. Fragmented writes a small index
// with each fragment, at least one a second of the movie and one whenever the caller asks
// (writeFragment), so a file cut short by a crash, a power cut or a full disk still plays up to
// its last complete fragment (recordings).
enum class MovieIndex { atFront, atEnd, fragmented };
inline constexpr int kLongestFragmentMicroseconds = 1'000'000;
// How soon the video encoder gives out the picture it was given. Buffered lets it look ahead
// and code several pictures at once on its threads: the smallest file for the time, but a
// picture comes out only some twenty pictures later. Immediate codes each picture before the
// next comes in, its threads sharing the slices of that one picture (x264's and x265's
// zero-latency tuning): a recording needs that, as its pictures must reach the disk within a
// second however few of them a busy machine lets the encoder code.
enum class EncoderLatency { buffered, immediate };

struct MovieWriterSettings {
    int width = 0;  // pixels; H.264 4:2:0 wants both even
    int height = 0;
    int fps = 60;                 // the frame rate of the file; frame times are rounded to it
    std::int64_t bitRate = 0;     // average bits per second; 0 picks exportBitRate
    int maxKeyFrameInterval = 0;  // frames between key frames at most; 0 picks 2 x fps
    // Pictures stored out of order; -1 leaves the choice to the preset. A recording wants
    // none, so every picture leaves the encoder as soon as it is coded.
    int maxBFrames = -1;
    VideoCodec codec = VideoCodec::h264;
    // Caps the stream's profile; the encoder may signal a lower one when the preset turns
    // the higher profile's tools off (ultrafast gives Constrained Baseline).
    H264Profile profile = H264Profile::high;
    // H.264 only (HEVC has arithmetic coding alone).
    H264EntropyCoding entropyCoding = H264EntropyCoding::cabac;
    std::string encoderPreset = "medium";  // x264/x265 speed preset
    EncoderLatency encoderLatency = EncoderLatency::buffered;
    SoundTrack sound = SoundTrack::none;
    int soundBitRate = 160000;
    int soundChannels = 2;  // 1 (mono) or 2 (stereo)
    MovieIndex index = MovieIndex::atFront;

    // width x height x fps x 0.11 bits a second, never less than 4 Mbit/s.
    static std::int64_t exportBitRate(int width, int height, int fps);
};

// Writes an H.264 (or HEVC) movie with optional AAC sound at 48 kHz into a QuickTime
// (.mov) or MPEG-4 (.mp4, .m4v) file, chosen by the extension. The video stream is tagged
// BT.709 (primaries, transfer, matrix) in limited range, which is how its pixels are made.
// Pictures go in as QImage BGRA frames; the YUV conversion is ours (yuv_convert.h).
//
// A writer that is destroyed before finish() leaves an unfinished file, which no player can
// read; the caller removes it.
class MovieWriter {
public:
    // Creates the file (replacing one that is there) and starts the encoders.
    static Result<MovieWriter> create(const std::filesystem::path& path, const MovieWriterSettings& settings);

    MovieWriter(MovieWriter&&) noexcept;
    MovieWriter& operator=(MovieWriter&&) noexcept;
    ~MovieWriter();

    const MovieWriterSettings& settings() const;

    // One picture of width x height in any QImage format (ARGB32 and its premultiplied and
    // RGB32 forms are read directly, others converted first), shown from `timeSeconds` on.
    // Times must rise by at least one frame (1 / fps) from picture to picture.
    Status writeVideo(const QImage& frame, double timeSeconds);

    // Interleaved float samples at 48 kHz with the settings' channel count (stereo unless
    // told otherwise), continuing from the sound written so far; the sound track starts at
    // time zero.
    Status writeAudio(std::span<const float> interleaved);

    // Shows the last picture written again at `timeSeconds` (rounded to the frame grid), so
    // the movie lasts until then without a new picture. Nothing happens when no picture was
    // written or the time is not at least one frame after the last one.
    Status repeatLastVideo(double timeSeconds);

    // Fragmented movies: writes what the encoders have given out so far to the file as a
    // fragment now, rather than once it holds a second of the movie. The next fragment starts
    // at its own first frame's time, however long after this one's last frame it comes (frames
    // dropped between them). Nothing happens for other movies or when no packet waits.
    Status writeFragment();

    // Flushes both encoders and completes the file. Nothing can be written afterwards.
    Status finish();

    std::int64_t videoFramesWritten() const;
    std::int64_t soundSamplesWritten() const;  // per channel, including any still buffered
    // Fragmented movies: the packets given out by the encoders that no fragment in the file
    // holds yet, and the fragments written so far (the writer's own and the caller's).
    std::int64_t packetsAwaitingFragment() const;
    std::int64_t fragmentsWritten() const;

private:
    struct State;
    explicit MovieWriter(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace lumivid
