/*
 * Changes the tempo of interleaved float stereo at 48 kHz through an FFmpeg filter graph. create()
 * checks the rate, then builds the graph: an abuffer source and an abuffersink sink joined by one
 * atempo filter per stage from stagesFor, then an aformat. push() copies each block into a frame,
 * stamps it with the running count of input samples and hands it to the source, then drains what
 * the sink has ready. finish() sends the end of stream and drains the rest. All state sits in
 * State behind a unique_ptr, so the object can be moved but not copied.
 */
#include "core/composition/tempo_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "core/media/ffmpeg_handles.h"
#include "core/media/ffmpeg_support.h"

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
}

namespace lumivid {

namespace {

constexpr int kSampleRate = 48000;
constexpr double kMinStage = 0.5;
constexpr double kMaxStage = 2.0;

}  // namespace

struct TempoStretch::State {
    FilterGraphPtr graph;
    AVFilterContext* source = nullptr;  // owned by the graph
    AVFilterContext* sink = nullptr;    // owned by the graph
    FramePtr input = makeFrame();
    FramePtr output = makeFrame();
    std::int64_t samplesIn = 0;

    Error failure(int averror) const {
        return mediaError(averror, "Could not change the speed of the sound");
    }

    // Reads frames until the sink answers EAGAIN (it needs more input) or EOF. nb_samples counts
    // sample pairs, so each frame appends twice that many floats. The frame is unreferenced before
    // it is reused.
    Status drain(std::vector<float>& out) {
        for (;;) {
            const int result = av_buffersink_get_frame(sink, output.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return success();
            if (result < 0) return failure(result);
            const auto* samples = reinterpret_cast<const float*>(output->data[0]);
            out.insert(out.end(), samples,
                       samples + static_cast<std::size_t>(output->nb_samples) * 2);
            av_frame_unref(output.get());
        }
    }
};

// Only one loop can run for a given rate. 3 gives {2, 1.5}; 0.2 gives {0.5, 0.5, 0.8}. A rate
// already within [0.5, 2] stays as a single stage.
std::vector<double> TempoStretch::stagesFor(double rate) {
    std::vector<double> stages;
    while (rate > kMaxStage) {
        stages.push_back(kMaxStage);
        rate /= kMaxStage;
    }
    while (rate < kMinStage) {
        stages.push_back(kMinStage);
        rate /= kMinStage;
    }
    stages.push_back(rate);
    return stages;
}

Result<TempoStretch> TempoStretch::create(double rate) {
    quietFfmpegLogging();
    // The negated test also rejects NaN. Infinity is rejected too, because dividing it by 2 never
    // brings it down and stagesFor would never end.
    if (!(rate > 0) || !std::isfinite(rate)) {
        return Error{kMediaErrorDomain, AVERROR(EINVAL), "A sound speed must be a positive number"};
    }
    auto state = std::make_unique<State>();
    state->graph.reset(avfilter_graph_alloc());
    if (!state->graph) return state->failure(AVERROR(ENOMEM));
    // One thread: the graph is small, and the export already keeps every core busy.
    state->graph->nb_threads = 1;

    const std::string sourceArgs =
        "sample_rate=48000:sample_fmt=flt:channel_layout=stereo:time_base=1/48000";
    int result = avfilter_graph_create_filter(&state->source, avfilter_get_by_name("abuffer"), "in",
                                              sourceArgs.c_str(), nullptr, state->graph.get());
    if (result < 0) return state->failure(result);
    result = avfilter_graph_create_filter(&state->sink, avfilter_get_by_name("abuffersink"), "out",
                                          nullptr, nullptr, state->graph.get());
    if (result < 0) return state->failure(result);

    std::ostringstream chain;
    // The classic locale always writes a decimal point, and 17 digits write each stage exactly as
    // the double it is.
    chain.imbue(std::locale::classic());
    chain.precision(17);
    for (const double stage : stagesFor(rate)) chain << "atempo=tempo=" << stage << ',';
    // This pins the sink's output to packed float stereo at 48 kHz, which drain relies on when it
    // reads data[0] as interleaved pairs.
    chain << "aformat=sample_fmts=flt:sample_rates=48000:channel_layouts=stereo";

    FilterInOutPtr outputs(avfilter_inout_alloc());
    FilterInOutPtr inputs(avfilter_inout_alloc());
    if (!outputs || !inputs) return state->failure(AVERROR(ENOMEM));
    outputs->name = av_strdup("in");
    outputs->filter_ctx = state->source;
    outputs->pad_idx = 0;
    outputs->next = nullptr;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = state->sink;
    inputs->pad_idx = 0;
    inputs->next = nullptr;
    // The parser may consume or change the in/out lists, so they are handed over raw and taken
    // back afterwards; whatever is left is then freed on every path.
    AVFilterInOut* rawInputs = inputs.release();
    AVFilterInOut* rawOutputs = outputs.release();
    result = avfilter_graph_parse_ptr(state->graph.get(), chain.str().c_str(), &rawInputs,
                                      &rawOutputs, nullptr);
    inputs.reset(rawInputs);
    outputs.reset(rawOutputs);
    if (result < 0) return state->failure(result);
    result = avfilter_graph_config(state->graph.get(), nullptr);
    if (result < 0) return state->failure(result);
    return TempoStretch(std::move(state));
}

TempoStretch::TempoStretch(std::unique_ptr<State> state) : state_(std::move(state)) {}
TempoStretch::TempoStretch(TempoStretch&&) noexcept = default;
TempoStretch& TempoStretch::operator=(TempoStretch&&) noexcept = default;
TempoStretch::~TempoStretch() = default;

Status TempoStretch::push(std::span<const float> interleavedStereo, std::vector<float>& out) {
    State& s = *state_;
    // Integer division drops a trailing lone float. An empty block returns before pts or samplesIn
    // change.
    const auto frames = static_cast<int>(interleavedStereo.size() / 2);
    if (frames == 0) return success();
    AVFrame& frame = *s.input;
    frame.format = AV_SAMPLE_FMT_FLT;
    frame.sample_rate = kSampleRate;
    frame.nb_samples = frames;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&frame.ch_layout, &stereo);
    int result = av_frame_get_buffer(&frame, 0);
    if (result < 0) return s.failure(result);
    std::memcpy(frame.data[0], interleavedStereo.data(),
                static_cast<std::size_t>(frames) * 2 * sizeof(float));
    // pts counts sample pairs in the 1/48000 time base, so the blocks follow each other without
    // gaps.
    frame.pts = s.samplesIn;
    s.samplesIn += frames;
    // The source takes over the frame's buffers and leaves it blank for the next push.
    result = av_buffersrc_add_frame(s.source, &frame);
    av_frame_unref(&frame);
    if (result < 0) return s.failure(result);
    return s.drain(out);
}

Status TempoStretch::finish(std::vector<float>& out) {
    State& s = *state_;
    // The null frame marks the end of input, letting atempo give up the samples it still holds.
    const int result = av_buffersrc_add_frame(s.source, nullptr);
    if (result < 0) return s.failure(result);
    return s.drain(out);
}

}  // namespace lumivid
