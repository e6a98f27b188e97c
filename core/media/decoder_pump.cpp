#include "core/media/decoder_pump.h"

namespace lumivid {

DecoderPump::DecoderPump(AVFormatContext& input, AVCodecContext& decoder, AVPacket& packet, int streamIndex,
                         StopCheck stopped)
    : input_(&input), decoder_(&decoder), packet_(&packet), streamIndex_(streamIndex), stopped_(std::move(stopped)) {}

DecoderPump::Received DecoderPump::receive(AVFrame* into) {
    for (;;) {
        int result = avcodec_receive_frame(decoder_, into);
        if (result == 0) return {Outcome::Decoded, 0};
        if (result == AVERROR_EOF) {
            ended_ = true;
            return {Outcome::Ended, 0};
        }
        // A damaged picture is skipped: a glitch in one frame beats failing the reel.
        if (result == AVERROR_INVALIDDATA) {
            ++skipped_;
            continue;
        }
        if (result != AVERROR(EAGAIN)) return {Outcome::DecodeFailed, result};
        if (flushSent_) {
            ended_ = true;
            return {Outcome::Ended, 0};
        }
        if (stopped_ && stopped_()) return {Outcome::Stopped, 0};
        result = av_read_frame(input_, packet_);
        if (result < 0) {
            // A file cut short makes some demuxers fail with another code than
            // AVERROR_EOF; once the whole file has been read, that is its end all the same.
            if (result != AVERROR_EOF && !(input_->pb && avio_feof(input_->pb))) {
                return {Outcome::ReadFailed, result};
            }
            avcodec_send_packet(decoder_, nullptr);  // drain the decoder
            flushSent_ = true;
            continue;
        }
        const bool ours = packet_->stream_index == streamIndex_;
        if (ours) result = avcodec_send_packet(decoder_, packet_);
        av_packet_unref(packet_);
        if (ours && result == AVERROR_INVALIDDATA) ++skipped_;
        if (ours && result < 0 && result != AVERROR_INVALIDDATA && result != AVERROR(EAGAIN)) {
            return {Outcome::DecodeFailed, result};
        }
    }
}

void DecoderPump::restart() {
    flushSent_ = false;
    ended_ = false;
}

}  // namespace lumivid
