// The storyboard's scrubber on a long reel (30 minutes, 200 shots), step by step on the main
// thread: the playhead following the clock, a scrub, a shot edge and the out bracket dragged,
// and a change of width. A step is the event itself (with what the editor model does for it on
// the main thread: seeking, or taking in the new settings and working the shots out again) and
// the scrubber's repaint into its window's backing store.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "app/editor/editor_model.h"
#include "app/polish/manual_clock.h"
#include "app/storyboard/scrubber.h"
#include "core/shots/storyboard.h"
#include "main_thread_steps.h"

using namespace lumivid;

namespace {

constexpr double kDuration = 30 * 60;
constexpr int kZooms = 100;
constexpr double kBudgetMs = 8.0;
constexpr int kWidth = 1400;

// The model's player, without movies: the scrubber only seeks and pauses it.
class StillPlayer final : public Player {
public:
    // The model opens movies as background work, which is dropped here: nothing is opened.
    MovieOpener movieOpener() const override {
        return [](const ReelComposition&, QSizeF) -> Result<std::shared_ptr<OpenedMovies>> {
            return std::shared_ptr<OpenedMovies>();
        };
    }
    using Player::replace;
    Status replace(std::shared_ptr<const ReelComposition>, std::shared_ptr<const FrameRenderer>, QSize,
                   std::shared_ptr<OpenedMovies>) override {
        return success();
    }
    void setRenderer(std::shared_ptr<const FrameRenderer>, QSize) override {}
    bool hasItem() const override { return true; }
    void play() override { playing_ = true; }
    void pause() override { playing_ = false; }
    bool isPlaying() const override { return playing_; }
    void seek(double seconds) override { time_ = seconds; }
    double currentTime() const override { return time_; }
    std::optional<PlayerFrame> frameForNow() override { return std::nullopt; }
    std::optional<ShownSource> shownSource() const override { return std::nullopt; }

private:
    bool playing_ = false;
    double time_ = 0;
};

// Background work is not the main thread's: it is dropped, so only the asking is measured.
class NoWork final : public EditorWork {
public:
    void start(EditorJob, Job) override {}
};

// A zoom of 6 s every 18 s, every third one sped up, every fifth gap cut, trimmed at the last
// zoom's end: 200 shots over 30 minutes.
ProjectSettings longReel() {
    ProjectSettings settings;
    for (int k = 0; k < kZooms; ++k) {
        const double start = 18.0 * k + 3;
        settings.zooms.push_back(ZoomSegment{Uuid::random(), start, start + 6, 2});
        if (k % 3 == 0) settings.speeds.push_back(SpeedSegment{Uuid::random(), start, start + 6, 2});
        if (k % 5 == 0 && k + 1 < kZooms) settings.cuts.push_back(CutSegment{Uuid::random(), start + 6, start + 18});
    }
    settings.trimEnd = 18.0 * (kZooms - 1) + 9;
    return settings;
}

using Steps = bench::MainThreadSteps;

// The event, then the repaint it asked for, as the window does before the next frame.
void measured(Steps& steps, const std::function<void()>& event) {
    steps.measure("step", [&] {
        event();
        bench::repaintNow();
    });
}

// Counts the scrubber's paints, to show that the steps measured repaint it.
class PaintCount : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

struct Editor {
    ManualClock clock;
    PaintCount painted;
    std::unique_ptr<EditorModel> model;
    QWidget window;
    Scrubber* scrubber = nullptr;

    Editor() {
        ProjectInfo info;
        info.name = "Long walkthrough";
        info.duration = kDuration;
        info.width = 1920;
        info.height = 1080;
        info.settings = longReel();
        EditorServices services;
        services.makePlayer = [] { return std::make_unique<StillPlayer>(); };
        services.work = std::make_shared<NoWork>();
        services.save = [](const Project&, const std::string&, const Project::Expected&) { return success(); };
        services.clock = &clock;
        model = std::make_unique<EditorModel>(Project("/nonexistent/lumivid-bench-reel", info), std::move(services));
        scrubber = new Scrubber(*model, model->clock(), &window);
        window.resize(kWidth, Scrubber::kHeight);
        scrubber->setGeometry(0, 0, kWidth, Scrubber::kHeight);
        window.show();
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
        scrubber->installEventFilter(&painted);
    }
    ~Editor() { model->close(); }

    void mouse(QEvent::Type type, double x, double y, Qt::MouseButtons buttons) {
        const QPointF at(x, y);
        QMouseEvent event(type, at, scrubber->mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(scrubber, &event);
    }
};

void BM_PlayheadFollowsTheClock(benchmark::State& state) {
    Editor editor;
    Steps steps(kBudgetMs);
    double t = 0;
    for (auto _ : state) {
        // Two seconds a tick, so that every tick moves the playhead by at least a point. The
        // scrubber draws the source time; the output time is the timecode's, not drawn here.
        t = t + 2 > kDuration ? 0 : t + 2;
        measured(steps, [&] { editor.model->clock().setTime(t, t); });
    }
    steps.report(state);
    state.counters["paints"] = editor.painted.paints;
    state.counters["shots"] = double(editor.model->shots().size());
}

// Pressed on the ruler: on a reel this long the handles' boxes cover most of the track's row.
void BM_Scrub(benchmark::State& state) {
    Editor editor;
    Steps steps(kBudgetMs);
    constexpr double y = 6;
    editor.mouse(QEvent::MouseButtonPress, editor.scrubber->xOf(100), y, Qt::LeftButton);
    double x = editor.scrubber->xOf(100);
    for (auto _ : state) {
        x = x + 3 > editor.scrubber->xOf(kDuration) ? editor.scrubber->xOf(0) : x + 3;
        measured(steps, [&] { editor.mouse(QEvent::MouseMove, x, y, Qt::LeftButton); });
    }
    editor.mouse(QEvent::MouseButtonRelease, x, y, Qt::NoButton);
    steps.report(state);
    state.counters["paints"] = editor.painted.paints;
}

// Drags the handle standing at `boundary` back and forth over `reach` seconds either side.
void dragHandle(benchmark::State& state, std::size_t boundaryIndex, double reach) {
    Editor editor;
    Steps steps(kBudgetMs);
    const double at = editor.scrubber->boundaries().at(boundaryIndex);
    const double x0 = editor.scrubber->xOf(at);
    editor.mouse(QEvent::MouseButtonPress, x0, 30, Qt::LeftButton);
    const double span = reach * editor.scrubber->pointsPerSecond();
    int i = 0;
    for (auto _ : state) {
        const double x = x0 + span * (((i++ / 8) % 2 == 0) ? double(i % 8) / 8 : -double(i % 8) / 8);
        measured(steps, [&] { editor.mouse(QEvent::MouseMove, x, 30, Qt::LeftButton); });
    }
    editor.mouse(QEvent::MouseButtonRelease, x0, 30, Qt::NoButton);
    steps.report(state);
    state.counters["paints"] = editor.painted.paints;
    state.counters["shots"] = double(editor.model->shots().size());
}

// A zoom's start: each step is a new look for the composition the player has.
void BM_DragZoomEdge(benchmark::State& state) { dragHandle(state, 101, 5); }
// A zoom's end where a cut begins: each step changes the timeline, so the model asks for a new
// composition too.
void BM_DragCutEdge(benchmark::State& state) { dragHandle(state, 102, 5); }
void BM_DragOutBracket(benchmark::State& state) { dragHandle(state, 200, 8); }

void BM_Resize(benchmark::State& state) {
    Editor editor;
    Steps steps(kBudgetMs);
    int i = 0;
    for (auto _ : state) {
        const int width = kWidth - 40 * (i++ % 10);
        measured(steps, [&] { editor.scrubber->resize(width, Scrubber::kHeight); });
    }
    steps.report(state);
    state.counters["paints"] = editor.painted.paints;
}

}  // namespace

BENCHMARK(BM_PlayheadFollowsTheClock)->Unit(benchmark::kMillisecond)->Iterations(900);
BENCHMARK(BM_Scrub)->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_DragZoomEdge)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_DragCutEdge)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_DragOutBracket)->Unit(benchmark::kMillisecond)->Iterations(300);
BENCHMARK(BM_Resize)->Unit(benchmark::kMillisecond)->Iterations(100);
