// The frame's shadow put together from pieces against the shadow blurred whole:
//   BM_ShadowLayer      the backdrop with the frame's shadow drawn on it (the layer a new Look
//                       or a padding step draws), each way, at 16:9, 9:16 and 1:1, 1080 short side
//   BM_FrameAgreement   finished frames (FrameRenderer::render: the recording, the pointer, a
//                       ripple, the camera bubble) of each built-in Look drawn both ways: the
//                       largest channel difference of any pixel and the mean SSIM of the luma
//                       (8 × 8 windows every 4 pixels); the timed part is one frame each way
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <QImage>

#include "bench_fixtures.h"
#include "core/looks/look.h"
#include "core/render/backdrop.h"
#include "core/render/frame_renderer.h"
#include "core/render/frame_stage.h"
#include "core/render/picture_pool.h"

namespace lumivid {
namespace {

QSize canvasOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

ShadowDrawing drawingOf(std::int64_t n) { return n == 0 ? ShadowDrawing::ninePiece : ShadowDrawing::wholeBlur; }

void BM_ShadowLayer(benchmark::State& state) {
    const QSize canvas = canvasOf(state);
    const ShadowDrawing drawing = drawingOf(state.range(2));
    ProjectSettings settings;  // the default look: padding, rounded corners, a shadow
    const FrameRenderer renderer(settings, QSizeF(1920, 1080), bench::busyEvents());
    const FrameGeometry g = renderer.geometry(QSizeF(1920, 1080), canvas, 0);
    const QImage backdrop = Backdrop::draw(settings, std::nullopt, canvas);
    // As in a renderer's layer cache: the memory of the layer before is reused.
    auto pictures = PicturePool::create(std::size_t{64} << 20);
    for (auto _ : state) {
        QImage base = FrameStage::drawBase(g, backdrop, *pictures, drawing);
        benchmark::DoNotOptimize(base.constBits());
    }
    state.SetLabel(drawing == ShadowDrawing::ninePiece ? "pieces" : "whole blur");
}

double luma(QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); }

double meanSsim(const QImage& a, const QImage& b) {
    constexpr int kWindow = 8;
    constexpr int kStep = 4;
    constexpr double c1 = (0.01 * 255) * (0.01 * 255);
    constexpr double c2 = (0.03 * 255) * (0.03 * 255);
    double total = 0;
    int windows = 0;
    for (int y0 = 0; y0 + kWindow <= a.height(); y0 += kStep) {
        for (int x0 = 0; x0 + kWindow <= a.width(); x0 += kStep) {
            double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
            for (int y = y0; y < y0 + kWindow; ++y) {
                const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
                const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
                for (int x = x0; x < x0 + kWindow; ++x) {
                    const double va = luma(pa[x]);
                    const double vb = luma(pb[x]);
                    sa += va;
                    sb += vb;
                    saa += va * va;
                    sbb += vb * vb;
                    sab += va * vb;
                }
            }
            const double n = kWindow * kWindow;
            const double ma = sa / n, mb = sb / n;
            const double va = saa / n - ma * ma, vb = sbb / n - mb * mb, cov = sab / n - ma * mb;
            total += ((2 * ma * mb + c1) * (2 * cov + c2)) / ((ma * ma + mb * mb + c1) * (va + vb + c2));
            ++windows;
        }
    }
    return windows ? total / windows : 1.0;
}

int maxDifference(const QImage& a, const QImage& b) {
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                most = std::max(most, std::abs(static_cast<int>((pa[x] >> shift) & 0xFF) -
                                               static_cast<int>((pb[x] >> shift) & 0xFF)));
    }
    return most;
}

void BM_FrameAgreement(benchmark::State& state) {
    const QSize canvas = canvasOf(state);
    const Look& look = Look::all()[static_cast<std::size_t>(state.range(2))];
    ProjectSettings settings = look.applied(ProjectSettings{});
    settings.showCamera = true;
    const RecordingEvents events = bench::busyEvents();
    const QImage screen = bench::screenPicture(1920, 1080);
    const QImage cam = bench::screenPicture(1280, 720);
    const std::optional<QImage> wallpaper =
        FrameRenderer::loadWallpaper([] { return bench::screenPicture(3200, 2000); });
    QImage pieces(canvas, QImage::Format_ARGB32_Premultiplied);
    QImage whole(canvas, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        RenderOptions wholeBlur;
        wholeBlur.shadow = ShadowDrawing::wholeBlur;
        const FrameRenderer a(settings, QSizeF(1920, 1080), events, wallpaper);
        const FrameRenderer b(settings, QSizeF(1920, 1080), events, wallpaper, wholeBlur);
        a.render(screen, &cam, 5, pieces);
        b.render(screen, &cam, 5, whole);
    }
    state.counters["max_diff"] = maxDifference(pieces, whole);
    state.counters["ssim"] = meanSsim(pieces, whole);
    state.SetLabel(look.name);
}

void canvases(benchmark::internal::Benchmark* b, int last) {
    for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1080, 1920}, std::pair{1080, 1080}})
        for (int n = 0; n <= last; ++n) b->Args({w, h, n});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ShadowLayer)->Apply([](benchmark::internal::Benchmark* b) { canvases(b, 1); });
BENCHMARK(BM_FrameAgreement)
    ->Apply([](benchmark::internal::Benchmark* b) { canvases(b, static_cast<int>(Look::all().size()) - 1); })
    ->Iterations(1);

}  // namespace
}  // namespace lumivid
