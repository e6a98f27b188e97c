/*
 * Turns PulseAudio's default source, or a given input, into a microphone. It reads the source
 * through AvDeviceReader and uses swresample to convert each decoded frame to mono float at
 * AudioBuffer::kSampleRate. The default input is offered only when a sound server looks reachable.
 * start builds the resampler from the opened codec's format, rate and layout before the reader
 * starts. stop joins the reader before freeing the resampler.
 */
#include "platform/devices/av_microphone_source.h"

#include <QFileInfo>
#include <QString>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace lumivid {

namespace {

// Whether a sound server listens where the pulse input would connect.
bool soundServerRuns() {
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // An unset XDG_RUNTIME_DIR counts as no server, rather than checking "/pulse/native" at the
    // root.
    return !runtime.isEmpty() && QFileInfo::exists(runtime + "/pulse/native");
}

}  // namespace

AvMicrophoneSource::AvMicrophoneSource(std::optional<DeviceInput> input) : given_(std::move(input)) {}

AvMicrophoneSource::~AvMicrophoneSource() { stop(); }

std::optional<DeviceInput> AvMicrophoneSource::input() {
    if (given_) return given_;
    if (!soundServerRuns()) return std::nullopt;
    return DeviceInput{
        "pulse", "default", {{"sample_rate", std::to_string(AudioBuffer::kSampleRate)}, {"channels", "1"}}};
}

std::optional<std::string> AvMicrophoneSource::deviceName() {
    const std::optional<DeviceInput> found = input();
    if (!found) return std::nullopt;
    return found->url;
}

std::string AvMicrophoneSource::missingText() {
    // Without a given input there is none only when no sound server listens.
    return "The microphone can’t be used: there’s no sound server (PulseAudio or PipeWire) on this desktop.";
}

Result<DeviceState> AvMicrophoneSource::start(BufferHandler onBuffer, ErrorHandler onError) {
    stop();
    const std::optional<DeviceInput> found = input();
    if (!found) return DeviceState::none;
    auto opened = AvDeviceReader::open(*found, AVMEDIA_TYPE_AUDIO);
    if (!opened) return opened.error();
    reader_ = std::move(opened.value());
    const AVCodecContext& codec = reader_->codec();
    AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
    AVChannelLayout layout{};  // this FFmpeg takes the layouts as non-const
    av_channel_layout_copy(&layout, &codec.ch_layout);
    // swr_alloc_set_opts2 allocates into resampler_ when it is null. On failure the reader is
    // dropped, so no opened device is left behind.
    if (swr_alloc_set_opts2(&resampler_, &mono, AV_SAMPLE_FMT_FLT, AudioBuffer::kSampleRate, &layout, codec.sample_fmt,
                            codec.sample_rate, 0, nullptr) < 0 ||
        swr_init(resampler_) < 0) {
        av_channel_layout_uninit(&layout);
        reader_.reset();
        return Error{ErrorDomain::platform, "The microphone’s sound can’t be read.", "swr_init failed"};
    }
    av_channel_layout_uninit(&layout);
    reader_->start(
        [this, onBuffer = std::move(onBuffer)](const AVFrame& frame, double hostTime) {
            AudioBuffer buffer;
            buffer.hostTime = hostTime;
            // An upper bound on what this call may emit, counting samples the resampler still
            // holds from earlier frames.
            const int capacity = swr_get_out_samples(resampler_, frame.nb_samples);
            if (capacity <= 0) return;
            buffer.samples.resize(static_cast<size_t>(capacity));
            // Mono packed float has a single plane, so one output pointer is enough.
            auto* out = reinterpret_cast<uint8_t*>(buffer.samples.data());
            const int converted = swr_convert(resampler_, &out, capacity,
                                              const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
            // The resampler may hold back every sample of a short frame; nothing is delivered
            // then.
            if (converted <= 0) return;
            // Shrinks the buffer from the upper bound to what was actually converted.
            buffer.samples.resize(static_cast<size_t>(converted));
            if (onBuffer) onBuffer(buffer);
        },
        std::move(onError));
    return DeviceState::running;
}

void AvMicrophoneSource::stop() {
    if (reader_) reader_->stop();
    reader_.reset();
    // swr_free also sets resampler_ to null, so stop can run again.
    swr_free(&resampler_);
}

}  // namespace lumivid
