/*
 * Opens an FFmpeg input device and picks its best stream of the asked kind. A std::jthread decodes
 * that stream and hands each frame to a callback along with a host-clock time. open builds the
 * format and codec contexts, which Handles owns. start stores the handlers and launches run. stop
 * sets stopping_, so the interrupt callback aborts a blocked read, and then joins. hostTimeOf
 * places stamps on the host clock through one anchor, fixed at the first stamped frame.
 */
#include "platform/devices/av_device_reader.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <optional>

#include "platform/common/host_clock.h"
#include "platform/common/platform_log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavutil/time.h>
}

namespace lumivid {

namespace {

// How far a device stamp may lie from "now" on its clock and still be recognised as that
// clock's: well above any device's latency, far below the distance between the clocks.
constexpr double kClockMatchSeconds = 1.0;

std::string averrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

// The deleters take the pointer by value because the FFmpeg free functions want a pointer to it,
// which they null.
struct FormatClose {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

}  // namespace

struct AvDeviceReader::Handles {
    std::unique_ptr<AVFormatContext, FormatClose> format;
    std::unique_ptr<AVCodecContext, CodecFree> codec;
};

std::optional<double> hostTimeOfDeviceStamp(double stampSeconds, double wallNow, double hostNow) {
    // The wall clock is tried first. For example, stamp 1000.2 with wallNow 1000.5 and hostNow
    // 50.0 gives 1000.2 − 950.5 = 49.7, while stamp 49.9 with hostNow 50.0 is kept as it is.
    if (std::abs(stampSeconds - wallNow) < kClockMatchSeconds) return stampSeconds - (wallNow - hostNow);
    if (std::abs(stampSeconds - hostNow) < kClockMatchSeconds) return stampSeconds;
    return std::nullopt;
}

AvDeviceReader::AvDeviceReader() : handles_(std::make_unique<Handles>()) {}

AvDeviceReader::~AvDeviceReader() { stop(); }

Result<std::unique_ptr<AvDeviceReader>> AvDeviceReader::open(const DeviceInput& input, AVMediaType type) {
    static std::once_flag registered;
    // Device registration happens once per process, even when several threads open devices at the
    // same time.
    std::call_once(registered, [] { avdevice_register_all(); });
    // The cause stays empty here; fail fills in the format, the URL and the reason.
    const Error cannotOpen{
        ErrorDomain::platform,
        type == AVMEDIA_TYPE_VIDEO ? "The camera couldn’t be opened." : "The microphone couldn’t be opened.", ""};
    auto fail = [&](const std::string& cause) {
        Error error = cannotOpen;
        error.cause = input.format + " " + input.url + ": " + cause;
        qCWarning(lcPlatform, "device not opened: %s", error.cause.c_str());
        return error;
    };
    const AVInputFormat* format = av_find_input_format(input.format.c_str());
    if (format == nullptr) return fail("no such input format");

    // The reader exists before the context, so the interrupt callback can point at it during
    // avformat_open_input.
    std::unique_ptr<AvDeviceReader> reader(new AvDeviceReader);
    AVDictionary* options = nullptr;
    for (const auto& [key, value] : input.options) av_dict_set(&options, key.c_str(), value.c_str(), 0);
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr) return fail("out of memory");
    // Lets stop() interrupt a read that waits on the device.
    context->interrupt_callback.callback = [](void* opaque) -> int {
        // Runs on the reading thread inside FFmpeg calls while stop() sets the flag from another
        // thread, which is why stopping_ is atomic.
        return static_cast<AvDeviceReader*>(opaque)->stopping_.load() ? 1 : 0;
    };
    context->interrupt_callback.opaque = reader.get();
    int status = avformat_open_input(&context, input.url.c_str(), format, &options);
    av_dict_free(&options);
    if (status < 0) return fail(averrorText(status));  // the context is freed on failure
    // From here handles_ owns the context, so later failures close it when the reader is
    // destroyed.
    reader->handles_->format.reset(context);
    if ((status = avformat_find_stream_info(context, nullptr)) < 0) return fail(averrorText(status));

    const AVCodec* decoder = nullptr;
    // Gives the stream index, or a negative error when the input has no stream of that kind.
    reader->stream_ = av_find_best_stream(context, type, -1, -1, &decoder, 0);
    if (reader->stream_ < 0 || decoder == nullptr) return fail("no stream of that kind");
    reader->handles_->codec.reset(avcodec_alloc_context3(decoder));
    AVCodecContext* codec = reader->handles_->codec.get();
    if (codec == nullptr) return fail("out of memory");
    avcodec_parameters_to_context(codec, context->streams[reader->stream_]->codecpar);
    // Lets the decoder read packet stamps in the stream's time base.
    codec->pkt_timebase = context->streams[reader->stream_]->time_base;
    if ((status = avcodec_open2(codec, decoder, nullptr)) < 0) return fail(averrorText(status));
    // codec_ is set only after avcodec_open2 succeeds, and codec() dereferences it, so codec() is
    // for a reader that open returned.
    reader->codec_ = codec;
    return reader;
}

void AvDeviceReader::start(FrameHandler onFrame, ErrorHandler onError) {
    onFrame_ = std::move(onFrame);
    onError_ = std::move(onError);
    // Cleared so that a reader stopped before reads again instead of being interrupted at once.
    stopping_ = false;
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void AvDeviceReader::stop() {
    // Set before the join so a read blocked in av_read_frame returns; calling stop on a reader
    // that never started only sets the flag.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
    }
    thread_ = {};
}

double AvDeviceReader::hostTimeOf(const AVFrame& frame, double arrival) {
    const AVRational base = handles_->format->streams[stream_]->time_base;
    const int64_t stamp = frame.best_effort_timestamp;
    // A frame without a stamp gets its arrival time and leaves the anchor unset.
    if (stamp == AV_NOPTS_VALUE) return arrival;
    const double seconds = static_cast<double>(stamp) * av_q2d(base);
    // The anchor is fixed once, so later frames keep the spacing of the device's own stamps.
    if (!anchored_) {
        const double wallNow = static_cast<double>(av_gettime()) / 1e6;
        if (const std::optional<double> host = hostTimeOfDeviceStamp(seconds, wallNow, hostTimeNow()))
            anchor_ = *host - seconds;
        else  // the packet arrives when its last sample has been taken
            anchor_ = arrival - seconds -
                      (frame.sample_rate > 0 ? static_cast<double>(frame.nb_samples) / frame.sample_rate : 0.0);
        anchored_ = true;
    }
    return anchor_ + seconds;
}

void AvDeviceReader::run(const std::stop_token& stop) {
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    AVFormatContext* format = handles_->format.get();
    AVCodecContext* codec = handles_->codec.get();
    while (!stop.stop_requested()) {
        const int status = av_read_frame(format, packet.get());
        // A read that stop() interrupted fails; that is the end asked for, not an error.
        if (stop.stop_requested() || stopping_) break;
        if (status == AVERROR(EAGAIN)) {
            // An input with nothing ready yet is retried after a short sleep instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        if (status < 0) {
            // A real read error reports once and ends the thread, so no frame follows it.
            if (onError_) onError_(Error{ErrorDomain::platform, "The device stopped delivering.", averrorText(status)});
            return;
        }
        // Arrival is taken as soon as the packet is read, before decoding.
        const double arrival = hostTimeNow();
        // Packets of other streams are dropped, as is a packet the decoder refuses.
        if (packet->stream_index == stream_ && avcodec_send_packet(codec, packet.get()) >= 0) {
            // One packet may decode into several frames, so all of them are drained before the
            // next read.
            while (avcodec_receive_frame(codec, frame.get()) >= 0) {
                if (onFrame_) onFrame_(*frame, hostTimeOf(*frame, arrival));
                av_frame_unref(frame.get());
            }
        }
        av_packet_unref(packet.get());
    }
}

}  // namespace lumivid
