#pragma once

// Small shared pieces of the media layer's use of FFmpeg: its error codes and opening a
// movie's stream for decoding.

#include <filesystem>
#include <functional>
#include <string>

#include "core/common/error.h"
#include "core/media/ffmpeg_handles.h"
#include "core/media/ffmpeg_log.h"
#include "core/media/movie_limits.h"

namespace lumivid {

// The text av_strerror gives for an AVERROR code.
std::string ffmpegErrorText(int averror);

// An error in the FFmpeg domain with FFmpeg's code: `what` is its message, FFmpeg's text for
// the code its cause.
Error mediaError(int averror, const std::string& what);

// Opens a movie file for reading and reads its stream information. Fails with a message that
// names the file when it is missing, unreadable, not a regular file (a FIFO or a device would
// block or never end), not a container FFmpeg knows, or when a video stream is more than
// kLargestMovieSide pixels on a side (refused before anything is decoded).
// Reading the stream information decodes the first pictures (up to seven of an H.264 movie
// with B-frames, a second or more at 8192 x 8192): `stopped`, when given, is asked before each
// packet read for it, and an opening it stops fails with an error of the `cancelled` domain.
Result<InputFormatPtr> openMovieInput(const std::filesystem::path& path, const std::function<bool()>& stopped = {});

// Clockwise quarter turns (0 to 3) that make the stream's pictures upright, from the display
// matrix a phone or an editor stores with the stream; 0 without one.
int displayQuarterTurns(const AVStream& stream);

// How a decoder spreads its work: pictures are worth a thread per core, while sound is light
// enough to decode on the reader's own thread.
enum class DecoderThreads { Single, PerCore };

// How a video decoder of a `width` x `height` movie is threaded on a machine of `cores`:
// FFmpeg's thread_count and thread_type. Frame threads each hold pictures of their own, so they
// are given only as many as the frames' budget affords; a giant movie (see kGiantMoviePixels)
// gets slice threads alone, which share the one picture being decoded.
struct DecoderThreading {
    int count = 1;  // 0: one per core, as FFmpeg counts them
    int type = 0;   // FF_THREAD_FRAME, FF_THREAD_SLICE or both

    bool operator==(const DecoderThreading&) const = default;
};
DecoderThreading videoDecoderThreading(int width, int height, DecoderThreads threads, int cores);

// The first stream of `type` in `input`; a cover picture, which FFmpeg lists as video, does
// not count. Every other stream is discarded, so the demuxer does not parse what nobody
// reads. `noun` ("video", "sound") and `fileName` make the message when there is none.
Result<AVStream*> useFirstStream(AVFormatContext& input, AVMediaType type, const std::string& noun,
                                 const std::string& fileName);

// An open decoder for `stream` that knows its packets' time base. Fails with a message that
// names the stream by `noun` and the file.
Result<CodecContextPtr> openStreamDecoder(const AVStream& stream, DecoderThreads threads, const std::string& noun,
                                          const std::string& fileName);

}  // namespace lumivid
