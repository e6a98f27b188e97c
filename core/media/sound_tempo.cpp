/*
 * Changes the speed of 48 kHz stereo float sound with an FFmpeg filter graph: a source, one or
 * more atempo stages, an aformat back to stereo float, and a sink. create() checks the rate and
 * builds the graph. process() pushes each piece in, stamped with its sample count, and returns
 * whatever the sink has ready; early calls may return nothing. finish() flushes the graph and
 * trims or pads the tail, so the total output is the input's length divided by the rate. After
 * finish(), process() fails and a further finish() returns nothing.
 */
#include "core/media/sound_tempo.h"

#include <algorithm>
#include <cmath>
#include <locale>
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

constexpr int kRate = 48000;
constexpr int kChannels = 2;
// atempo keeps its best quality inside this range.
constexpr double kMinStage = 0.5;
constexpr double kMaxStage = 2.0;

// The filter chain for a rate. Written in the classic locale with every digit: the graph
// parser wants a '.' whatever locale the application runs in, and the exact-length trim in
// finish() counts on the filter running at the rate itself, not a rounded one.
std::string tempoChain(double rate) {
    std::ostringstream chain;
    chain.imbue(std::locale::classic());
    chain.precision(17);
    // Each stage ends with a comma, so aformat always closes the chain: rate 5 gives
    // atempo=tempo=2,atempo=tempo=2,atempo=tempo=1.25,aformat=...
    for (const double stage : SoundTempo::stagesFor(rate)) chain << "atempo=tempo=" << stage << ',';
    chain << "aformat=sample_fmts=flt:sample_rates=48000:channel_layouts=stereo";
    return chain.str();
}

}  // namespace

struct SoundTempo::State {
    double rate = 1;
    FilterGraphPtr graph;
    AVFilterContext* source = nullptr;  // owned by graph
    AVFilterContext* sink = nullptr;    // owned by graph
    FramePtr input = makeFrame();
    FramePtr output = makeFrame();
    // Both count sample frames per channel. samplesIn is also the next input's pts in the 1/48000
    // time base.
    std::int64_t samplesIn = 0;
    std::int64_t samplesOut = 0;
    bool finished = false;

    Error failure(int averror, const char* what) const { return mediaError(averror, what); }

    Status build() {
        graph.reset(avfilter_graph_alloc());
        if (!graph) return failure(AVERROR(ENOMEM), "Could not set up the sound speed change");
        // One thread: the graph is tiny and runs inside callers that are threaded already.
        graph->nb_threads = 1;
        const std::string sourceArgs = "time_base=1/" + std::to_string(kRate) +
                                       ":sample_rate=" + std::to_string(kRate) +
                                       ":sample_fmt=flt:channel_layout=stereo";
        // The source's arguments must match the frames process() builds: float, 48 kHz, stereo.
        int result = avfilter_graph_create_filter(&source, avfilter_get_by_name("abuffer"), "in", sourceArgs.c_str(),
                                                  nullptr, graph.get());
        if (result >= 0) {
            result = avfilter_graph_create_filter(&sink, avfilter_get_by_name("abuffersink"), "out", nullptr, nullptr,
                                                  graph.get());
        }
        if (result < 0) return failure(result, "Could not set up the sound speed change");

        FilterInOutPtr outputs(avfilter_inout_alloc());
        FilterInOutPtr inputs(avfilter_inout_alloc());
        if (!outputs || !inputs) return failure(AVERROR(ENOMEM), "Could not set up the sound speed change");
        // The source's output is the open end that the chain's first filter links to, and the
        // sink's input is the one its last filter links to. "in" and "out" are the names the
        // parser gives an unlabeled chain's ends.
        outputs->name = av_strdup("in");
        outputs->filter_ctx = source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = sink;
        const std::string chain = tempoChain(rate);
        // Released because the parser consumes and rewrites the lists through these pointers.
        AVFilterInOut* in = inputs.release();
        AVFilterInOut* out = outputs.release();
        result = avfilter_graph_parse_ptr(graph.get(), chain.c_str(), &in, &out, nullptr);
        // Whatever parsing left unlinked is still ours to free.
        inputs.reset(in);
        outputs.reset(out);
        // The graph cannot take frames until configuring has negotiated and checked every link.
        if (result >= 0) result = avfilter_graph_config(graph.get(), nullptr);
        if (result < 0) return failure(result, "Could not set up the sound speed change");
        return success();
    }

    Status drainInto(std::vector<float>& out) {
        // EAGAIN means the sink needs more input, and EOF means everything after the flush has
        // come out. Both end the drain without error.
        for (;;) {
            const int result = av_buffersink_get_frame(sink, output.get());
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return success();
            if (result < 0) return failure(result, "Could not change the speed of the sound");
            const auto* samples = reinterpret_cast<const float*>(output->data[0]);
            // Packed stereo float keeps every sample in data[0], two floats per sample frame.
            out.insert(out.end(), samples, samples + static_cast<std::size_t>(output->nb_samples) * kChannels);
            samplesOut += output->nb_samples;
            // Unreferenced so the next get_frame fills a blank frame.
            av_frame_unref(output.get());
        }
    }
};

// Splits the rate into stages inside [0.5, 2] whose product is the rate. 5 gives 2, 2, 1.25 and
// 0.2 gives 0.5, 0.5, 0.8. A rate already in the range stays one stage.
std::vector<double> SoundTempo::stagesFor(double rate) {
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

Result<SoundTempo> SoundTempo::create(double rate) {
    // Written as !(rate > 0) so that NaN is refused as well.
    if (!(rate > 0) || !std::isfinite(rate)) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EINVAL),
                                  "A sound speed must be above zero, not " + std::to_string(rate));
    }
    installFfmpegLogging();
    auto state = std::make_unique<State>();
    state->rate = rate;
    if (auto built = state->build(); !built) return built.error();
    return SoundTempo(std::move(state));
}

SoundTempo::SoundTempo(std::unique_ptr<State> state) : state_(std::move(state)) {}
SoundTempo::SoundTempo(SoundTempo&&) noexcept = default;
SoundTempo& SoundTempo::operator=(SoundTempo&&) noexcept = default;
SoundTempo::~SoundTempo() = default;

double SoundTempo::rate() const { return state_->rate; }

Result<std::vector<float>> SoundTempo::process(std::span<const float> interleavedStereo) {
    State& s = *state_;
    if (s.finished) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EINVAL), "The sound speed change is finished");
    }
    if (interleavedStereo.size() % kChannels != 0) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EINVAL), "Stereo sound needs an even number of samples");
    }
    std::vector<float> out;
    // An empty piece returns at once without touching the graph.
    if (interleavedStereo.empty()) return out;
    AVFrame& frame = *s.input;
    frame.format = AV_SAMPLE_FMT_FLT;
    frame.sample_rate = kRate;
    // nb_samples counts per channel: 960 floats make 480 sample frames.
    frame.nb_samples = static_cast<int>(interleavedStereo.size() / kChannels);
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_channel_layout_copy(&frame.ch_layout, &stereo);
    int result = av_frame_get_buffer(&frame, 0);
    if (result < 0) {
        av_frame_unref(&frame);
        return s.failure(result, "No memory to change the speed of the sound");
    }
    std::copy(interleavedStereo.begin(), interleavedStereo.end(), reinterpret_cast<float*>(frame.data[0]));
    // Stamping each piece with the running sample count lets the pieces follow one another without
    // gaps.
    frame.pts = s.samplesIn;
    s.samplesIn += frame.nb_samples;
    // The source takes over the frame's buffers; unref leaves it blank for the next piece
    // also when the source refused them.
    result = av_buffersrc_add_frame(s.source, &frame);
    av_frame_unref(&frame);
    if (result < 0) return s.failure(result, "Could not change the speed of the sound");
    if (auto drained = s.drainInto(out); !drained) return drained.error();
    return out;
}

Result<std::vector<float>> SoundTempo::finish() {
    State& s = *state_;
    std::vector<float> out;
    // A second call returns nothing, since the graph was flushed already.
    if (s.finished) return out;
    s.finished = true;
    // A null frame marks the end of the stream, so atempo gives out its last windows.
    const int result = av_buffersrc_add_frame(s.source, nullptr);
    if (result < 0) return s.failure(result, "Could not change the speed of the sound");
    if (auto drained = s.drainInto(out); !drained) return drained.error();
    // atempo pads its last window, each stage of a chain once; cut that tail (or fill a
    // short one) so the length is the input's divided by the rate.
    const auto wanted = static_cast<std::int64_t>(std::llround(static_cast<double>(s.samplesIn) / s.rate));
    const std::int64_t extra = s.samplesOut - wanted;
    const auto have = static_cast<std::int64_t>(out.size()) / kChannels;
    const std::int64_t keep = std::max<std::int64_t>(have - extra, 0);
    out.resize(static_cast<std::size_t>(keep) * kChannels, 0.0f);
    // Keeps samplesOut equal to the total returned over all calls.
    s.samplesOut += keep - have;
    return out;
}

}  // namespace lumivid
