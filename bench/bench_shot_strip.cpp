// The storyboard of a long reel (30 minutes, 200 shots of every kind) in a 1400-pixel-wide
// panel, frame by frame on the main thread: scrolling the strip from end to end and back, and
// playing, where the playhead moves 60 times a second and the strip follows it from shot to
// shot. A frame is one pass of the event loop (the scroll, the playhead's move, the gliding
// scroll's animation) and the panel's repaint into its backing store, paced at 60 frames a
// second as a display would pace it. The model stands over the tests' fakes with thumbnails of
// the size the editor makes (400 pixels on the long side), all present before measuring.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QThread>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/editor/editor_model.h"
#include "app/storyboard/shot_strip.h"
#include "app/storyboard/storyboard_view.h"
#include "core/synthetic/synthetic.h"
#include "editor_harness.h"
#include "main_thread_steps.h"

using namespace lumivid;

namespace {

constexpr double kReelSeconds = 30 * 60;
constexpr int kShots = 200;
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kBudgetMs = 8.0;
constexpr int kScrollStepPx = 60;

// One frame: a pass of the event loop with `step` in it, then the repaint, as on screen.
void frame(bench::MainThreadSteps& steps, const std::string& what, const std::function<void()>& step) {
    steps.measure(what, [&] {
        QApplication::processEvents();
        step();
        bench::repaintNow();
    });
}

void waitForNextTick(const QElapsedTimer& clock, int frameIndex) {
    const double next = (frameIndex + 1) * kFrameMs;
    const double now = double(clock.nsecsElapsed()) / 1e6;
    if (now < next) QThread::usleep(static_cast<unsigned long>((next - now) * 1000.0));
}

QImage thumbnailAt(double t) {
    QImage image(400, 225, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.scale(400.0 / Synthetic::W, 225.0 / Synthetic::H);
    Synthetic::drawApp(painter, 2.0 + t);
    return image;
}

// Two hundred shots of nine seconds: every fifth zoomed, every seventh sped up, every
// eleventh cut.
ProjectSettings longReel() {
    ProjectSettings settings;
    const double length = kReelSeconds / kShots;
    for (int i = 1; i < kShots; ++i) settings.splits.push_back(i * length);
    for (int i = 0; i < kShots; ++i) {
        const double start = i * length;
        if (i % 5 == 1) settings.zooms.push_back({Uuid::random(), start, start + length, 2.0});
        if (i % 7 == 2) settings.speeds.push_back({Uuid::random(), start, start + length, 2.0});
        if (i % 11 == 3) settings.cuts.push_back({Uuid::random(), start, start + length});
    }
    return settings;
}

struct Panel {
    test::EditorHarness harness;
    std::unique_ptr<EditorModel> model;
    std::unique_ptr<StoryboardView> view;

    Panel() {
        ProjectInfo info;
        info.name = "Long walkthrough";
        info.duration = kReelSeconds;
        info.width = 1920;
        info.height = 1080;
        info.settings = longReel();
        EditorServices services = harness.services();
        // Thumbnails as the editor makes them, drawn once and shared (keys are quarter seconds).
        services.thumbnails = [](const EditorPictures::ThumbnailBatch& batch) {
            static std::map<int, QImage> drawn;
            std::map<int, QImage> made;
            for (const int key : batch.keys) {
                const int slot = key % 24;
                if (!drawn.count(slot)) drawn.emplace(slot, thumbnailAt(slot));
                made.emplace(key, drawn.at(slot).copy());
            }
            return made;
        };
        model = std::make_unique<EditorModel>(Project(harness.dir / "reel", info), services);
        harness.settle();
        harness.clock.advance(1000);
        harness.settle();
        view = std::make_unique<StoryboardView>(*model, model->clock(), harness.toaster);
        view->resize(1400, view->sizeHint().height());
        view->show();
        QApplication::processEvents();
        bench::repaintNow();
    }
};

void BM_ScrollEndToEnd(benchmark::State& state) {
    Panel panel;
    ShotStrip* strip = panel.view->strip();
    QScrollBar* bar = strip->horizontalScrollBar();
    if (int(panel.model->shots().size()) != kShots) state.SkipWithError("the reel does not have 200 shots");
    bench::MainThreadSteps steps(kBudgetMs);
    QElapsedTimer clock;
    clock.start();
    int frameIndex = 0;
    int direction = 1;
    for (auto _ : state) {
        frame(steps, "scroll to " + std::to_string(bar->value()), [&] {
            if (bar->value() >= bar->maximum()) direction = -1;
            if (bar->value() <= 0) direction = 1;
            bar->setValue(bar->value() + direction * kScrollStepPx);
        });
        waitForNextTick(clock, frameIndex++);
    }
    steps.report(state);
}
BENCHMARK(BM_ScrollEndToEnd)->Iterations(1200)->Unit(benchmark::kMillisecond);

void BM_PlayAcrossShots(benchmark::State& state) {
    Panel panel;
    EditorModel& model = *panel.model;
    model.clock().setPlaying(true);
    bench::MainThreadSteps steps(kBudgetMs);
    QElapsedTimer clock;
    clock.start();
    int frameIndex = 0;
    // Eight times real speed, so a run crosses many shots and the strip glides after each.
    double t = 0;
    for (auto _ : state) {
        frame(steps, "playhead at " + std::to_string(t), [&] {
            t += 8.0 / 60.0;
            if (t > kReelSeconds) t = 0;
            model.clock().setTime(t, t);
        });
        waitForNextTick(clock, frameIndex++);
    }
    steps.report(state);
}
BENCHMARK(BM_PlayAcrossShots)->Iterations(1200)->Unit(benchmark::kMillisecond);

}  // namespace
