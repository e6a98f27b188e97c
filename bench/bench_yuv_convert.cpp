// 1080p BGRA <-> YUV 4:2:0 BT.709: our conversion loops against swscale doing the same job,
// single thread, per frame. Every exported frame pays the BGRA -> YUV side once.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/media/ffmpeg_handles.h"
#include "core/media/yuv_convert.h"

namespace {

// Times one 1080p frame's conversion between BGRA and planar YUV 4:2:0 in BT.709, in both
// directions, once with lumivid's own loops and once with swscale. Each case owns a Frames: one
// noise-filled BGRA buffer and three YUV planes. Both directions convert in place between these
// same buffers, so no frame is allocated inside the timed loop. Each iteration is one whole frame,
// counted as one item.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Frames {
    std::vector<std::uint32_t> bgra = std::vector<std::uint32_t>(kWidth * kHeight);
    std::vector<std::uint8_t> y = std::vector<std::uint8_t>(kWidth * kHeight);
    // 4:2:0 halves both dimensions, so each chroma plane holds 960 × 540 = 518400 samples, a
    // quarter of the luma plane.
    std::vector<std::uint8_t> u = std::vector<std::uint8_t>(kWidth * kHeight / 4);
    std::vector<std::uint8_t> v = std::vector<std::uint8_t>(kWidth * kHeight / 4);

    Frames() {
        // Screen-like content would compress, but the loops do not care; noise keeps the
        // optimiser from seeing through anything.
        std::uint32_t seed = 12345;
        for (auto& pixel : bgra) {
            // A linear congruential step; the top 24 bits of the seed become the three colour
            // bytes, and alpha is forced to 0xFF so every pixel is opaque.
            seed = seed * 1664525u + 1013904223u;
            pixel = 0xFF000000u | (seed >> 8);
        }
    }
    std::uint8_t* bgraBytes() { return reinterpret_cast<std::uint8_t*>(bgra.data()); }
    lumivid::Yuv420Planes<std::uint8_t> planes() {
        // The strides are in bytes per row: 1920 for luma and 960 for each chroma plane, with no
        // padding between rows.
        return {y.data(), u.data(), v.data(), kWidth, kWidth / 2, kWidth / 2};
    }
};

void BM_BgraToYuv420_Ours(benchmark::State& state) {
    Frames frames;
    for (auto _ : state) {
        lumivid::convertBgraToYuv420(frames.bgraBytes(), kWidth * 4, kWidth, kHeight, frames.planes());
        benchmark::DoNotOptimize(frames.y.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BgraToYuv420_Ours)->Unit(benchmark::kMillisecond);

void BM_Yuv420ToBgra_Ours(benchmark::State& state) {
    Frames frames;
    // The planes are filled once before timing, so the reverse conversion reads real colours and
    // not zeroes.
    lumivid::convertBgraToYuv420(frames.bgraBytes(), kWidth * 4, kWidth, kHeight, frames.planes());
    const auto planes = frames.planes();
    const lumivid::Yuv420Planes<const std::uint8_t> source{planes.y,       planes.u,       planes.v,
                                                           planes.yStride, planes.uStride, planes.vStride};
    for (auto _ : state) {
        lumivid::convertYuv420ToBgra(source, kWidth, kHeight, frames.bgraBytes(), kWidth * 4);
        benchmark::DoNotOptimize(frames.bgra.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Yuv420ToBgra_Ours)->Unit(benchmark::kMillisecond);

lumivid::SwsContextPtr makeSws(AVPixelFormat from, AVPixelFormat to) {
    lumivid::SwsContextPtr sws(
        sws_getContext(kWidth, kHeight, from, kWidth, kHeight, to, SWS_BILINEAR, nullptr, nullptr, nullptr));
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    const bool toYuv = to == AV_PIX_FMT_YUV420P;
    // The range flags make the BGRA side full range and the YUV side limited range in both
    // directions; brightness 0 and contrast and saturation of 1 << 16 (1.0 in 16.16 fixed point)
    // leave the colours as they are.
    sws_setColorspaceDetails(sws.get(), bt709, toYuv ? 1 : 0, bt709, toYuv ? 0 : 1, 0, 1 << 16, 1 << 16);
    return sws;
}

void BM_BgraToYuv420_Swscale(benchmark::State& state) {
    Frames frames;
    auto sws = makeSws(AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P);
    // swscale takes four planes; BGRA is packed, so only the first pointer and stride are used.
    const std::uint8_t* source[4] = {frames.bgraBytes(), nullptr, nullptr, nullptr};
    const int sourceStride[4] = {kWidth * 4, 0, 0, 0};
    std::uint8_t* target[4] = {frames.y.data(), frames.u.data(), frames.v.data(), nullptr};
    const int targetStride[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
    for (auto _ : state) {
        // One slice from row 0 covering all 1080 rows converts the whole frame in one call.
        sws_scale(sws.get(), source, sourceStride, 0, kHeight, target, targetStride);
        benchmark::DoNotOptimize(frames.y.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BgraToYuv420_Swscale)->Unit(benchmark::kMillisecond);

void BM_Yuv420ToBgra_Swscale(benchmark::State& state) {
    Frames frames;
    auto sws = makeSws(AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA);
    const std::uint8_t* source[4] = {frames.y.data(), frames.u.data(), frames.v.data(), nullptr};
    const int sourceStride[4] = {kWidth, kWidth / 2, kWidth / 2, 0};
    std::uint8_t* target[4] = {frames.bgraBytes(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {kWidth * 4, 0, 0, 0};
    for (auto _ : state) {
        sws_scale(sws.get(), source, sourceStride, 0, kHeight, target, targetStride);
        benchmark::DoNotOptimize(frames.bgra.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Yuv420ToBgra_Swscale)->Unit(benchmark::kMillisecond);

}  // namespace
