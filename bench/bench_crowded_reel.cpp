// The whole editor window over a reel of 20,000 splits, as a script may write into a project
// file (the editor tests' crowdedReel(): 20,000 shots of 80 ms, then one long shot to the end
// of 30 minutes). Each benchmark times one thing the user does on the main thread, as the event
// loop's pass after it and the repaint it asks for, then lets the window run 0.6 s more
// (animations, the composition's arrival) and notes the worst frame of that time: opening the
// reel into the window, selecting a shot, a split, a speed change near the start (every shot
// after it keeps its place), a step of an edge drag, an undo, scrolling the storyboard, making
// the Speed panel (in a scrolling column of the side panel's size), bringing the Speed section
// forward (opened, and scrolled to), and closing the editor (the model's close and the window's
// and the model's destruction). The model stands over the editor tests' fakes (no movie, no
// sound; thumbnails and builds made at once on the main thread as they arrive), so the figures
// are the interface's own work.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <functional>
#include <memory>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor_window/editor_assembly.h"
#include "app/editor_window/editor_view.h"
#include "app/editor_window/panel_section.h"
#include "app/editor_window/side_panel.h"
#include "app/editor_window/speed_panel.h"
#include "app/render_model/render_runs.h"
#include "app/storyboard/shot_strip.h"
#include "app/storyboard/storyboard_view.h"
#include "core/shots/storyboard.h"
#include "editor_harness.h"
#include "main_thread_steps.h"

using namespace lumivid;

namespace {

constexpr double kReelSeconds = test::kCrowdedReelSeconds;
constexpr int kSplits = test::kCrowdedSplits;
constexpr double kShortShotSeconds = test::kCrowdedShotSeconds;
// Where the long last shot lies, for the split.
constexpr double kLongShotTime = 1700;
constexpr double kAfterMs = 600;
constexpr double kFrameMs = 1000.0 / 60.0;

// One step: `step`, the event loop's pass after it and the repaint it asked for.
struct Timed {
    double wallMs = 0;
    double cpuMs = 0;
};

Timed timeStep(const std::function<void()>& step) {
    QElapsedTimer wall;
    wall.start();
    const double cpu = bench::threadCpuMs();
    step();
    QApplication::processEvents();
    bench::repaintNow();
    return {double(wall.nsecsElapsed()) / 1e6, bench::threadCpuMs() - cpu};
}

// The editor as the application opens it, over the tests' fakes.
struct Editor {
    test::EditorHarness harness;
    RenderRuns runs;
    std::unique_ptr<EditorModel> model;
    std::unique_ptr<EditorView> view;

    void open() {
        ProjectInfo info;
        info.name = "Crowded";
        info.duration = kReelSeconds;
        info.width = 1920;
        info.height = 1080;
        info.settings = test::crowdedReel();
        EditorServices services = harness.services();
        // The writer thread's work is not the main thread's: the fake's encoding stays out.
        services.save = [](const Project&, const std::string&, const Project::Expected&) -> Status { return success(); };
        model = std::make_unique<EditorModel>(Project(harness.dir / "reel", info), services);
        harness.present(*model);
        view.reset(assembleEditor(*model, harness.toaster, *harness.store, runs));
        view->resize(1320, 840);
        view->show();
    }
    void close() {
        model->close();
        view.reset();
        model.reset();
    }
    SidePanel* sidePanel() const { return static_cast<SidePanel*>(view->sidePanel()); }
    ShotStrip* strip() const { return static_cast<StoryboardView*>(view->storyboard())->strip(); }

    // The window running on after a step, frame by frame: the background work's results as
    // they arrive, animations, the manual clock's timers. The worst frame.
    Timed after() {
        Timed worst;
        QElapsedTimer clock;
        clock.start();
        bool delivered = false;
        while (double(clock.nsecsElapsed()) / 1e6 < kAfterMs) {
            const Timed frame = timeStep([&] {
                if (!delivered) harness.settle();
                delivered = true;
                harness.clock.advance(std::int64_t(kFrameMs));
            });
            worst.wallMs = std::max(worst.wallMs, frame.wallMs);
            worst.cpuMs = std::max(worst.cpuMs, frame.cpuMs);
            QThread::usleep(static_cast<unsigned long>(kFrameMs * 1000 / 2));
        }
        return worst;
    }
};

void report(benchmark::State& state, const Timed& step, const Timed& after) {
    state.SetIterationTime(step.wallMs / 1000.0);
    state.counters["step_cpu_ms"] = benchmark::Counter(step.cpuMs, benchmark::Counter::kAvgIterations);
    state.counters["after_worst_ms"] = benchmark::Counter(after.wallMs, benchmark::Counter::kAvgIterations);
}

// Runs `prepare` (not timed) and `step` (timed) once per iteration on a fresh editor.
void onFreshEditor(benchmark::State& state, const std::function<void(Editor&)>& prepare,
                   const std::function<void(Editor&)>& step) {
    for (auto _ : state) {
        Editor editor;
        editor.open();
        editor.after();
        if (prepare) prepare(editor);
        const Timed timed = timeStep([&] { step(editor); });
        const Timed after = editor.after();
        report(state, timed, after);
        if (editor.model->shots().size() < std::size_t(kSplits)) state.SkipWithError("the reel lost its shots");
        editor.close();
    }
}

void BM_Open(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor;
        const Timed timed = timeStep([&] { editor.open(); });
        const Timed after = editor.after();
        report(state, timed, after);
        if (editor.model->shots().size() != std::size_t(kSplits) + 1) state.SkipWithError("not 20,001 shots");
        editor.close();
    }
}
BENCHMARK(BM_Open)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Select(benchmark::State& state) {
    onFreshEditor(state, nullptr, [](Editor& e) { e.model->select(e.model->shots()[kSplits / 2], true); });
}
BENCHMARK(BM_Select)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Split(benchmark::State& state) {
    onFreshEditor(
        state, [](Editor& e) { e.model->seek(kLongShotTime); }, [](Editor& e) { e.model->splitAtPlayhead(); });
}
BENCHMARK(BM_Split)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SpeedNearTheStart(benchmark::State& state) {
    onFreshEditor(state, nullptr, [](Editor& e) { e.model->setSpeed(4.0, e.model->shots()[2]); });
}
BENCHMARK(BM_SpeedNearTheStart)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_DragEdge(benchmark::State& state) {
    // One step of a drag of the edge after the long last shot's start, as the scrubber's handle
    // moves it 60 times a second: the shot list worked out again and every view following it.
    onFreshEditor(
        state,
        [](Editor& e) {
            e.model->beginGesture(QStringLiteral("Move Edge"));
            e.model->moveEdge(kSplits * kShortShotSeconds, kSplits * kShortShotSeconds + 0.5);
            e.after();
        },
        [](Editor& e) { e.model->moveEdge(kSplits * kShortShotSeconds + 0.5, kSplits * kShortShotSeconds + 1.0); });
}
BENCHMARK(BM_DragEdge)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state) {
    onFreshEditor(
        state,
        [](Editor& e) {
            e.model->setSpeed(4.0, e.model->shots()[2]);
            e.after();
        },
        [](Editor& e) { e.model->undo(); });
}
BENCHMARK(BM_Undo)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ScrollStoryboard(benchmark::State& state) {
    // Half the strip away in one move, as a drag of the scroller would.
    onFreshEditor(state, nullptr, [](Editor& e) {
        QScrollBar* bar = e.strip()->horizontalScrollBar();
        bar->setValue(bar->maximum() / 2);
    });
}
BENCHMARK(BM_ScrollStoryboard)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SpeedPanelBuild(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor;
        editor.open();
        editor.after();
        // In a scrolling column of the side panel's size, as the side panel holds it.
        QScrollArea column;
        column.setWidgetResizable(true);
        column.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        column.resize(SidePanel::preferredWidth, 700);
        column.show();
        SpeedPanel* panel = nullptr;
        const Timed timed = timeStep([&] {
            panel = new SpeedPanel(*editor.model);
            column.setWidget(panel);
        });
        const Timed after = editor.after();
        report(state, timed, after);
        if (panel->rows().empty()) state.SkipWithError("no rows listed");
        delete column.takeWidget();
        editor.close();
    }
}
BENCHMARK(BM_SpeedPanelBuild)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_OpenSpeedSection(benchmark::State& state) {
    onFreshEditor(state, nullptr, [](Editor& e) { e.sidePanel()->reveal(PanelSection::speed); });
}
BENCHMARK(BM_OpenSpeedSection)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_Close(benchmark::State& state) {
    for (auto _ : state) {
        Editor editor;
        editor.open();
        editor.after();
        const Timed timed = timeStep([&] { editor.close(); });
        report(state, timed, Timed{});
    }
}
BENCHMARK(BM_Close)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
