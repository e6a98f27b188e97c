// What a change of the settings costs before the next frame in the editor: a new FrameRenderer
// for the changed settings, sharing the layer cache of the one before, and its first 1920 × 1080
// frame, on one thread. Each case changes one thing the way an edit does, to a value the cache
// has not seen, so the layers that depend on it are really drawn.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>

#include "core/looks/look.h"
#include "core/render/frame_renderer.h"
#include "core/render/layer_cache.h"

namespace lumivid {
namespace {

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
    for (int i = 0; i <= 120 * 60; ++i) {
        const double t = i / 60.0;
        events.cursor.push_back({t, 0.5 + 0.3 * std::sin(t * 0.7), 0.5 + 0.3 * std::cos(t * 0.9)});
    }
    for (double t = 0; t < 120; t += 0.25) events.clicks.push_back({t, 0.5, 0.5});
    return events;
}

ProjectSettings startingLook() {
    ProjectSettings settings;
    settings.showCamera = true;
    settings.zooms = {ZoomSegment{Uuid::random(), 2, 8, 2}};
    return settings;
}

// Runs `change` for the n-th edit, then times the new renderer and its first frame. The layers
// each edit drew are reported per edit.
void settingsChange(benchmark::State& state, const std::function<void(ProjectSettings&, int)>& change,
                    bool wallpaperBackdrop = false) {
    const RecordingEvents events = busyEvents();
    const QImage screen = screenPicture(1920, 1080);
    const QImage cam = screenPicture(1280, 720);
    const std::optional<QImage> wallpaper =
        FrameRenderer::loadWallpaper([] { return screenPicture(3200, 2000); });
    auto cache = std::make_shared<LayerCache>();
    ProjectSettings settings = startingLook();
    if (wallpaperBackdrop) settings.background = BackgroundKind::wallpaper;
    QImage out(1920, 1080, QImage::Format_ARGB32_Premultiplied);
    {
        const FrameRenderer before(settings, QSizeF(1920, 1080), events, wallpaper, {FillMode::fit, cache});
        before.render(screen, &cam, 5, out);
    }
    const auto builds = [&] {
        int total = 0;
        for (auto kind : {LayerKind::backdrop, LayerKind::stageBase, LayerKind::cornerMasks, LayerKind::bubble,
                          LayerKind::pointerTrack})
            total += cache->counts(kind).builds;
        return total;
    };
    const int buildsBefore = builds();
    int edit = 0;
    for (auto _ : state) {
        state.PauseTiming();
        change(settings, ++edit);
        state.ResumeTiming();
        const FrameRenderer renderer(settings, QSizeF(1920, 1080), events, wallpaper, {FillMode::fit, cache});
        renderer.render(screen, &cam, 5, out);
        benchmark::DoNotOptimize(out.constBits());
    }
    state.counters["layers_drawn"] =
        benchmark::Counter(builds() - buildsBefore, benchmark::Counter::kAvgIterations);
}

// A padding drag: a step of one pixel or more per edit (the frame, its shadow and corners move).
void BM_PaddingChange(benchmark::State& state) {
    settingsChange(state, [](ProjectSettings& s, int n) { s.padding = 0.03 + 0.001 * (n % 400); });
}

// A zoom segment's end dragged: nothing drawn but the frame.
void BM_ZoomEdit(benchmark::State& state) {
    settingsChange(state, [](ProjectSettings& s, int n) { s.zooms.front().end = 8 + 0.01 * (n % 1000); });
}

// The camera bubble resized: only the bubble's layers.
void BM_CameraSizeChange(benchmark::State& state) {
    settingsChange(state, [](ProjectSettings& s, int n) { s.camSize = 0.12 + 0.002 * (n % 100); });
}

// Another Look, each time one whose layers are not drawn yet: the backdrop, the frame's shadow
// and its corners all change. The built-in Looks cycle with a padding the cache has not seen.
void BM_NewLook(benchmark::State& state) {
    settingsChange(state, [](ProjectSettings& s, int n) {
        const auto& looks = Look::all();
        looks[static_cast<std::size_t>(n) % 6].apply(s);  // the six that draw a gradient or a colour
        s.padding += 0.001 * (n % 400);
    });
}

// Going back and forth between Looks already shown (what the Look tiles invite): all cached.
void BM_LookRevisited(benchmark::State& state) {
    settingsChange(state, [](ProjectSettings& s, int n) { Look::all()[static_cast<std::size_t>(n) % 2].apply(s); });
}

// The desktop picture's blur changed: the blurred backdrop and what lies on it are drawn.
void BM_WallpaperBlurChange(benchmark::State& state) {
    settingsChange(
        state, [](ProjectSettings& s, int n) { s.wallpaperBlur = 20 + 0.5 * (n % 100); }, true);
}

BENCHMARK(BM_PaddingChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomEdit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraSizeChange)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewLook)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookRevisited)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallpaperBlurChange)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivid
