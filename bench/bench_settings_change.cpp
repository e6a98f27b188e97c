// What a change of the settings costs before the next frame in the editor: a new FrameRenderer
// for the changed settings, sharing the layer cache of the one before, and its first frame, on
// one thread, on a 1920 × 1080 canvas and on the editor preview's 1600 × 900. Each case changes
// one thing the way an edit does, to a value the cache has not seen, so the layers that depend
// on it are really drawn. `_Unshared` cases give each renderer a cache of its own: what every
// change cost before renderers shared their layers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include <QImage>

#include "bench_fixtures.h"
#include "core/looks/look.h"
#include "core/render/frame_renderer.h"
#include "core/render/layer_cache.h"

namespace lumivid {
namespace {

using bench::busyEvents;
using bench::screenPicture;

ProjectSettings startingLook() {
    ProjectSettings settings;
    settings.showCamera = true;
    settings.zooms = {ZoomSegment{Uuid::random(), 2, 8, 2}};
    return settings;
}

enum class Sharing { shared, unshared };

// Runs `change` for the n-th edit, then times the new renderer and its first frame. The layers
// each edit drew are reported per edit.
void settingsChange(benchmark::State& state, const std::function<void(ProjectSettings&, int)>& change,
                    BackgroundKind backdrop = BackgroundKind::gradient, Sharing sharing = Sharing::shared,
                    ShadowDrawing shadow = ShadowDrawing::ninePiece) {
    const QSize canvas(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const RecordingEvents events = busyEvents();
    const QImage screen = screenPicture(1920, 1080);
    const QImage cam = screenPicture(1280, 720);
    const std::optional<QImage> wallpaper = FrameRenderer::loadWallpaper([] { return screenPicture(3200, 2000); });
    auto cache = std::make_shared<LayerCache>();
    const auto options = [&]() -> RenderOptions {
        RenderOptions chosen(FillMode::fit, sharing == Sharing::shared ? cache : std::make_shared<LayerCache>());
        chosen.shadow = shadow;
        return chosen;
    };
    ProjectSettings settings = startingLook();
    settings.background = backdrop;
    QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
    {
        const FrameRenderer before(settings, QSizeF(1920, 1080), events, wallpaper, options());
        before.render(screen, &cam, 5, out);
    }
    const auto builds = [&] {
        int total = 0;
        for (auto kind : {LayerKind::backdrop, LayerKind::stageBase, LayerKind::cornerMasks, LayerKind::bubble,
                          LayerKind::pointerTrack})
            total += cache->counts(kind).builds;
        return total;
    };
    // In the middle of a drag or a round of looks: the cache is full of the layers of the
    // changes before, and a new layer takes the memory of the one it pushes out.
    int edit = 0;
    for (int warm = 0; warm < 24; ++warm) {
        change(settings, ++edit);
        const FrameRenderer renderer(settings, QSizeF(1920, 1080), events, wallpaper, options());
        renderer.render(screen, &cam, 5, out);
    }
    const int buildsBefore = builds();
    for (auto _ : state) {
        state.PauseTiming();
        change(settings, ++edit);
        RenderOptions chosen = options();
        state.ResumeTiming();
        const FrameRenderer renderer(settings, QSizeF(1920, 1080), events, wallpaper, std::move(chosen));
        renderer.render(screen, &cam, 5, out);
        benchmark::DoNotOptimize(out.constBits());
    }
    if (sharing == Sharing::shared) {
        state.counters["layers_drawn"] =
            benchmark::Counter(builds() - buildsBefore, benchmark::Counter::kAvgIterations);
    }
}

// A padding drag: a step of one pixel or more per edit (the frame, its shadow and corners move).
void paddingStep(ProjectSettings& s, int n) { s.padding = 0.03 + 0.001 * (n % 400); }

// Another Look, each time one whose layers are not drawn yet: the backdrop, the frame's shadow
// and its corners all change. The built-in Looks cycle with a padding the cache has not seen.
void unseenLook(ProjectSettings& s, int n) {
    const auto& looks = Look::all();
    looks[static_cast<std::size_t>(n) % 6].apply(s);  // the six that draw a gradient or a colour
    s.padding += 0.001 * (n % 400);
}

void BM_PaddingChange(benchmark::State& state) { settingsChange(state, paddingStep); }

// A zoom segment's end dragged: nothing drawn but the frame.
void BM_ZoomEdit(benchmark::State& state) {
    settingsChange(state, [](ProjectSettings& s, int n) { s.zooms.front().end = 8 + 0.01 * (n % 1000); });
}

// The camera bubble resized: only the bubble's layers.
void BM_CameraSizeChange(benchmark::State& state) {
    settingsChange(state, [](ProjectSettings& s, int n) { s.camSize = 0.12 + 0.001 * (n % 700); });
}

void BM_NewLook(benchmark::State& state) { settingsChange(state, unseenLook); }

// Going back and forth between Looks already shown (what the Look tiles invite): all cached.
void BM_LookRevisited(benchmark::State& state) {
    settingsChange(state, [](ProjectSettings& s, int n) { Look::all()[static_cast<std::size_t>(n) % 2].apply(s); });
}

// The desktop picture's blur changed: the blurred backdrop and what lies on it are drawn.
void BM_WallpaperBlurChange(benchmark::State& state) {
    settingsChange(
        state, [](ProjectSettings& s, int n) { s.wallpaperBlur = 20 + 0.5 * (n % 100); }, BackgroundKind::wallpaper);
}

// The padding drag and the zoom edit as they cost when every renderer drew all its layers.
void BM_PaddingChange_Unshared(benchmark::State& state) {
    settingsChange(state, paddingStep, BackgroundKind::gradient, Sharing::unshared);
}
void BM_ZoomEdit_Unshared(benchmark::State& state) {
    settingsChange(
        state, [](ProjectSettings& s, int n) { s.zooms.front().end = 8 + 0.01 * (n % 1000); }, BackgroundKind::gradient,
        Sharing::unshared);
}

// The padding drag and a new Look with the frame's shadow blurred whole, as before it was put
// together from pieces.
void BM_PaddingChange_WholeBlur(benchmark::State& state) {
    settingsChange(state, paddingStep, BackgroundKind::gradient, Sharing::shared, ShadowDrawing::wholeBlur);
}
void BM_NewLook_WholeBlur(benchmark::State& state) {
    settingsChange(state, unseenLook, BackgroundKind::gradient, Sharing::shared, ShadowDrawing::wholeBlur);
}

BENCHMARK(BM_PaddingChange)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomEdit)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraSizeChange)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewLook)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookRevisited)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WallpaperBlurChange)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaddingChange_Unshared)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaddingChange_WholeBlur)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewLook_WholeBlur)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomEdit_Unshared)->Args({1920, 1080})->Args({1600, 900})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumivid
