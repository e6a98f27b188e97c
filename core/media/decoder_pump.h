#pragma once

#include <functional>
#include <utility>

#include "core/media/ffmpeg_handles.h"

namespace lumivid {

// FFmpeg's send/receive decoding loop for one stream of a movie: it reads packets until the
// decoder hands out a frame, passes over the other streams' packets, and drains the decoder
// once the file runs out. The demuxer, decoder and packet stay with the reader that opened
// them; the pump borrows them and keeps only how far the stream has got.
class DecoderPump {
public:
    enum class Outcome {
        Decoded,       // a frame is in `into`
        Ended,         // the decoder has given its last frame
        ReadFailed,    // the file could not be read (its end is not a failure)
        DecodeFailed,  // the decoder refused the stream
        Stopped,       // the stop was asked for before the next packet was read
    };
    struct Received {
        Outcome outcome = Outcome::Ended;
        int averror = 0;  // FFmpeg's code behind ReadFailed and DecodeFailed
    };

    // Asked before each packet is read. One picture of a giant movie is many packets, and a
    // frame-threaded decoder takes several pictures' packets before it hands out the first, so
    // a stop heard only between pictures can come seconds late.
    using StopCheck = std::function<bool()>;

    // Borrows nothing yet; a reader assigns a working pump once its decoder is open.
    DecoderPump() = default;
    DecoderPump(AVFormatContext& input, AVCodecContext& decoder, AVPacket& packet, int streamIndex,
                StopCheck stopped = {});

    // The next frame of the stream, received into `into` (whatever it held is released). A
    // stopped pump leaves the decoder as it was: the next call goes on where this one ended.
    Received receive(AVFrame* into);

    bool ended() const { return ended_; }
    // Packets and pictures the decoder refused as damaged and that were passed over, since the
    // pump was made: a damaged recording shows here while the frames around it still come.
    int skipped() const { return skipped_; }

    // After a seek the stream goes on from the new place, with the end still ahead.
    void restart();
    // The check asked before each packet from now on, in place of the one given at the start.
    void setStopCheck(StopCheck stopped) { stopped_ = std::move(stopped); }

private:
    AVFormatContext* input_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    int streamIndex_ = -1;
    StopCheck stopped_;
    bool flushSent_ = false;
    bool ended_ = false;
    int skipped_ = 0;
};

}  // namespace lumivid
