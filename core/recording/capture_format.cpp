#include "core/recording/capture_format.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace lumivid {

namespace {

constexpr std::int64_t kMinimumBitRate = 8'000'000;
constexpr double kBitsPerPixelAndFrame = 0.12;
constexpr int kMicrophoneBitRate = 128'000;
// Far above any display; keeps w x h x fps well inside 64 bits and the encoder's limits.
constexpr double kLargestSide = 16384;

Error formatError(const std::string& message) { return Error{LumividCode::captureWriterFailed, message}; }

}  // namespace

Result<CaptureFormat> CaptureFormat::make(double pixelWidth, double pixelHeight, int fps, VideoCodec codec) {
    if (!std::isfinite(pixelWidth) || !std::isfinite(pixelHeight) || pixelWidth < 2 || pixelHeight < 2 ||
        pixelWidth > kLargestSide || pixelHeight > kLargestSide) {
        return formatError("The recorded area has no usable size.");
    }
    if (fps < 1 || fps > 240) return formatError("The frame rate must lie between 1 and 240.");
    CaptureFormat format;
    // Toward zero, then the lowest bit cleared: 1919.6 gives 1918.
    format.width = static_cast<int>(pixelWidth) & ~1;
    format.height = static_cast<int>(pixelHeight) & ~1;
    format.fps = fps;
    const std::int64_t pixelRate = static_cast<std::int64_t>(format.width) * format.height * format.fps;
    format.bitRate =
        std::max(kMinimumBitRate, static_cast<std::int64_t>(static_cast<double>(pixelRate) * kBitsPerPixelAndFrame));
    // A key frame every half second: the editor's exact seek decodes from the key frame before
    // its time, so this bounds a seek to half a second of frames. With CAVLC (writerSettings())
    // a 1080p key frame decodes in about 10 ms instead of 50 and the frames after it in 1.2 ms
    // instead of 2.8, and the encoder works a fifth less; the file is a tenth larger for CAVLC
    // and another tenth for the key frames, within the same average bit rate.
    format.maxKeyFrameInterval = std::max(1, fps / 2);
    format.codec = codec;
    return format;
}

MovieWriterSettings CaptureFormat::writerSettings(SoundTrack sound) const {
    MovieWriterSettings settings;
    settings.width = width;
    settings.height = height;
    settings.fps = fps;
    settings.bitRate = bitRate;
    settings.maxKeyFrameInterval = maxKeyFrameInterval;
    settings.maxBFrames = 0;
    settings.codec = codec;
    settings.entropyCoding = H264EntropyCoding::cavlc;
    // x265 is several times slower than x264 at the same preset; only its fastest keeps up.
    settings.encoderPreset = codec == VideoCodec::hevc ? "ultrafast" : "veryfast";
    settings.sound = sound;
    settings.soundChannels = 1;
    settings.soundBitRate = kMicrophoneBitRate;
    settings.index = MovieIndex::fragmented;
    // Each picture out of the encoder as soon as it is coded, so it is on the disk within a
    // second of its capture even while the machine lets the encoder code only a few a second.
    settings.encoderLatency = EncoderLatency::immediate;
    return settings;
}

}  // namespace lumivid
