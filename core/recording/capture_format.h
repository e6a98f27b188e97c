#pragma once

#include <cstdint>

#include "core/common/error.h"
#include "core/media/movie_writer.h"

namespace lumivid {

// How a screen recording is encoded, from the capture's size in pixels and its frame rate.
struct CaptureFormat {
    int width = 0;  // whole and even: 4:2:0 needs both
    int height = 0;
    int fps = 60;
    std::int64_t bitRate = 0;     // w x h x fps x 0.12, at least 8 Mbit/s
    int maxKeyFrameInterval = 0;  // fps / 2: a seek point every half second at most
    VideoCodec codec = VideoCodec::h264;

    bool operator==(const CaptureFormat&) const = default;

    // Fails on a size that is not finite, below 2 pixels or beyond what a movie can hold, or
    // on a frame rate outside 1...240.
    static Result<CaptureFormat> make(double pixelWidth, double pixelHeight, int fps, VideoCodec codec);

    // The writer's settings: no B-frames and a real-time preset, so a frame leaves the
    // encoder about as fast as the screen delivers it; H.264 in CAVLC, which the editor decodes
    // in a fraction of the time; fragmented so a crash keeps what was written. `sound` adds AAC mono at 48 kHz, 128 kbit/s (a microphone).
    MovieWriterSettings writerSettings(SoundTrack sound) const;
};

}  // namespace lumivid
