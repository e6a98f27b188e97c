#pragma once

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
    };
    struct Received {
        Outcome outcome = Outcome::Ended;
        int averror = 0;  // FFmpeg's code behind ReadFailed and DecodeFailed
    };

    // Borrows nothing yet; a reader assigns a working pump once its decoder is open.
    DecoderPump() = default;
    DecoderPump(AVFormatContext& input, AVCodecContext& decoder, AVPacket& packet, int streamIndex);

    // The next frame of the stream, received into `into` (whatever it held is released).
    Received receive(AVFrame* into);

    bool ended() const { return ended_; }
    // Packets and pictures the decoder refused as damaged and that were passed over, since the
    // pump was made: a damaged recording shows here while the frames around it still come.
    int skipped() const { return skipped_; }

    // After a seek the stream goes on from the new place, with the end still ahead.
    void restart();

private:
    AVFormatContext* input_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    int streamIndex_ = -1;
    bool flushSent_ = false;
    bool ended_ = false;
    int skipped_ = 0;
};

}  // namespace lumivid
