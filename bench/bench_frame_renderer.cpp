// One output frame of 1920 × 1080 drawn by FrameRenderer::render on one thread, with the
// pointer, a click ripple and the camera bubble on, from a 1080p and from a Retina-sized
// recording, zoomed and unzoomed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <vector>

#include <QImage>

#include "core/render/frame_renderer.h"

namespace lumivid {
namespace {

// Smooth colour ramps with a fine grid on top, like a desktop: neither flat nor noise.
QImage screenPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool line = x % 40 == 0 || y % 40 == 0;
            row[x] = line ? qRgb(30, 30, 30) : qRgb(x * 255 / width, y * 255 / height, 160);
        }
    }
    return image;
}

RecordingEvents busyEvents() {
    RecordingEvents events;
    events.duration = 120;
    // The pointer wanders in a loop; a click every 0.25 s keeps a ripple always on screen.
    for (int i = 0; i <= 120 * 60; ++i) {
        const double t = i / 60.0;
        events.cursor.push_back({t, 0.5 + 0.3 * std::sin(t * 0.7), 0.5 + 0.3 * std::cos(t * 0.9)});
    }
    for (double t = 0; t < 120; t += 0.25) events.clicks.push_back({t, 0.5 + 0.3 * std::sin(t * 0.7), 0.5 + 0.3 * std::cos(t * 0.9)});
    return events;
}

enum class Zoom { off, on };

void renderFrames(benchmark::State& state, QSize source, Zoom zoom) {
    ProjectSettings settings;
    if (zoom == Zoom::on) settings.zooms = {ZoomSegment{Uuid::random(), 0, 120, 2}};
    const FrameRenderer renderer(settings, QSizeF(source), busyEvents());
    const QImage screen = screenPicture(source.width(), source.height());
    const QImage cam = screenPicture(1280, 720);
    QImage out(1920, 1080, QImage::Format_ARGB32_Premultiplied);

    double t = 5;
    renderer.render(screen, &cam, t, out);  // the still parts are drawn once, before timing
    for (auto _ : state) {
        t += 1.0 / 60;
        if (t > 110) t = 5;
        renderer.render(screen, &cam, t, out);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.counters["backdrops"] = renderer.backdropDrawCount();
}

void BM_Render_1080pSource(benchmark::State& state) { renderFrames(state, {1920, 1080}, Zoom::off); }
void BM_Render_1080pSource_Zoomed(benchmark::State& state) { renderFrames(state, {1920, 1080}, Zoom::on); }
void BM_Render_2880x1800Source(benchmark::State& state) { renderFrames(state, {2880, 1800}, Zoom::off); }
void BM_Render_2880x1800Source_Zoomed(benchmark::State& state) { renderFrames(state, {2880, 1800}, Zoom::on); }

// A new renderer and its first frame: what every change of the look costs in the editor, as
// the backdrop, the shadows and the masks are drawn anew.
void firstFrame(benchmark::State& state, BackgroundKind kind) {
    ProjectSettings settings;
    settings.background = kind;
    const RecordingEvents events = busyEvents();
    const QImage screen = screenPicture(1920, 1080);
    const QImage cam = screenPicture(1280, 720);
    const std::optional<QImage> wallpaper = FrameRenderer::loadWallpaper([] { return screenPicture(3200, 2000); });
    QImage out(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        const FrameRenderer renderer(settings, QSizeF(1920, 1080), events, wallpaper);
        renderer.render(screen, &cam, 5, out);
        benchmark::DoNotOptimize(out.constBits());
    }
}

void BM_FirstFrame_Gradient(benchmark::State& state) { firstFrame(state, BackgroundKind::gradient); }
void BM_FirstFrame_Desktop(benchmark::State& state) { firstFrame(state, BackgroundKind::wallpaper); }

BENCHMARK(BM_Render_1080pSource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render_1080pSource_Zoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render_2880x1800Source)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Render_2880x1800Source_Zoomed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_Gradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_Desktop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivid
