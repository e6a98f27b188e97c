// One output frame of 1920 × 1080 drawn by FrameRenderer::render on one thread, with the
// pointer, a click ripple and the camera bubble on, from a 1080p and from a high-density screen's
// recording, zoomed and unzoomed; the same frame of a recording clicked ten million times; and a
// decoded 2880 × 1800 recording drawn from its 4:2:0 planes against the same converted whole first.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QImage>

#include "bench_fixtures.h"
#include "core/media/yuv_convert.h"
#include "core/render/frame_renderer.h"

namespace lumivid {
namespace {

using bench::busyEvents;
using bench::screenPicture;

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

// A frame of a two-minute recording with `state.range(0)` clicks spread evenly over it, zoomed
// all through, the zoom framing the clicks inside it rather than following the pointer: what
// a frame costs must not grow with the clicks.
void BM_Render_Clicks(benchmark::State& state) {
    ProjectSettings settings;
    settings.zooms = {ZoomSegment{Uuid::random(), 0, 120, 2}};
    settings.followCursor = false;
    RecordingEvents events = busyEvents();
    events.clicks.clear();
    const auto count = static_cast<double>(state.range(0));
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        const double t = 120.0 * static_cast<double>(i) / count;
        events.clicks.push_back({t, 0.5 + 0.3 * std::sin(t * 0.7), 0.5 + 0.3 * std::cos(t * 0.9)});
    }
    const FrameRenderer renderer(settings, QSizeF(1920, 1080), events);
    events = RecordingEvents();
    const QImage screen = screenPicture(1920, 1080);
    const QImage cam = screenPicture(1280, 720);
    QImage out(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    double t = 5;
    renderer.render(screen, &cam, t, out);
    for (auto _ : state) {
        t += 1.0 / 60;
        if (t > 110) t = 5;
        renderer.render(screen, &cam, t, out);
        benchmark::DoNotOptimize(out.constBits());
    }
}

// Decoded video comes as 4:2:0 planes. Before, every decoded picture was converted whole to
// BGRA and then drawn; now the drawing reads the planes and converts only what it reads. Both
// timed here on the same pictures (recording and camera), conversion included.
enum class Decoded { convertedWhole, drawnFromPlanes };

struct Planes {
    std::vector<std::uint8_t> bytes;
    YuvPicture picture;
};

Planes planesOf(const QImage& image) {
    const int w = image.width();
    const int h = image.height();
    const int cw = (w + 1) / 2;
    const int ch = (h + 1) / 2;
    Planes planes;
    planes.bytes.resize(static_cast<std::size_t>(w * h + 2 * cw * ch));
    std::uint8_t* y = planes.bytes.data();
    std::uint8_t* u = y + w * h;
    std::uint8_t* v = u + cw * ch;
    convertBgraToYuv420(image.constBits(), image.bytesPerLine(), w, h, {y, u, v, w, cw, cw});
    planes.picture.planes = {y, u, v, w, cw, cw};
    planes.picture.size = image.size();
    planes.picture.owner = std::make_shared<int>(0);  // the bytes live in `planes`
    return planes;
}

void renderDecoded(benchmark::State& state, Zoom zoom, Decoded decoded) {
    ProjectSettings settings;
    if (zoom == Zoom::on) settings.zooms = {ZoomSegment{Uuid::random(), 0, 120, 2}};
    const FrameRenderer renderer(settings, QSizeF(2880, 1800), busyEvents());
    const Planes screen = planesOf(screenPicture(2880, 1800));
    const Planes cam = planesOf(screenPicture(1280, 720));
    QImage screenCopy(2880, 1800, QImage::Format_RGB32);
    QImage camCopy(1280, 720, QImage::Format_RGB32);
    QImage out(1920, 1080, QImage::Format_ARGB32_Premultiplied);

    const auto draw = [&](double t) {
        if (decoded == Decoded::drawnFromPlanes) {
            const DecodedPicture screenPlanes(screen.picture);
            const DecodedPicture camPlanes(cam.picture);
            renderer.render(screenPlanes, &camPlanes, t, out);
            return;
        }
        convertYuv420ToBgra(screen.picture.planes, 2880, 1800, screenCopy.bits(), screenCopy.bytesPerLine());
        convertYuv420ToBgra(cam.picture.planes, 1280, 720, camCopy.bits(), camCopy.bytesPerLine());
        renderer.render(screenCopy, &camCopy, t, out);
    };
    double t = 5;
    draw(t);  // the still parts are drawn once, before timing
    for (auto _ : state) {
        t += 1.0 / 60;
        if (t > 110) t = 5;
        draw(t);
        benchmark::DoNotOptimize(out.constBits());
    }
}

void BM_Decoded2880x1800_ConvertedWhole(benchmark::State& state) {
    renderDecoded(state, Zoom::off, Decoded::convertedWhole);
}
void BM_Decoded2880x1800_DrawnFromPlanes(benchmark::State& state) {
    renderDecoded(state, Zoom::off, Decoded::drawnFromPlanes);
}
void BM_Decoded2880x1800_Zoomed_ConvertedWhole(benchmark::State& state) {
    renderDecoded(state, Zoom::on, Decoded::convertedWhole);
}
void BM_Decoded2880x1800_Zoomed_DrawnFromPlanes(benchmark::State& state) {
    renderDecoded(state, Zoom::on, Decoded::drawnFromPlanes);
}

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
BENCHMARK(BM_Render_Clicks)->Arg(0)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decoded2880x1800_ConvertedWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decoded2880x1800_DrawnFromPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decoded2880x1800_Zoomed_ConvertedWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Decoded2880x1800_Zoomed_DrawnFromPlanes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_Gradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstFrame_Desktop)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivid
