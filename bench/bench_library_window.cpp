// The library window with 500 reels: opening it (scan, view, first picture) and scrolling it,
// each scroll step being one frame of main-thread work: the thumbnails that arrived are put on
// their cards, the content moves, and the window is painted. Thumbnails render on the library's
// thread pool meanwhile (cold: an empty thumbnail cache; warm: every thumbnail cached on disk).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "app/library/library.h"
#include "app/library/library_view.h"
#include "core/synthetic/synthetic.h"

namespace fs = std::filesystem;
using namespace lumivid;

namespace {

constexpr int kReels = 500;
const QSize kWindow(1280, 800);

struct Fixture {
    fs::path folder;

    Fixture() {
        folder = fs::temp_directory_path() / ("lumivid-bench-library-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        const fs::path movie = folder / "movie.mov";
        fs::create_directories(folder);
        (void)Synthetic::writeMovie(movie, 640, 400, 3.0, 10, [](QPainter& painter, double t) {
            painter.scale(640.0 / Synthetic::W, 400.0 / Synthetic::H);
            Synthetic::drawApp(painter, 2.0 + t);
        });
        const auto start = std::chrono::system_clock::now();
        for (int i = 0; i < kReels; ++i) {
            // Five reels a day over a hundred days, each movie a hard link to the same file.
            const auto created = start - std::chrono::hours(24 * (i / 5)) - std::chrono::minutes(7 * (i % 5));
            const fs::path reel = folder / "library" / ("day-" + std::to_string(i / 5)) / ("reel-" + std::to_string(i));
            fs::create_directories(reel);
            fs::create_hard_link(movie, reel / "raw.mov");
            ProjectInfo info;
            info.name = "Walkthrough " + std::to_string(i);
            info.created = created;
            info.duration = 30 + i % 90;
            info.width = 640;
            info.height = 400;
            (void)Project(reel, info).save();
        }
        ::setenv("LUMIVID_LIBRARY_DIR", (folder / "library").c_str(), 1);
    }
    ~Fixture() { fs::remove_all(folder); }
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

LibraryServices services(const fs::path& cache) {
    LibraryServices s;
    s.thumbnailCache = cache;
    return s;
}

// CPU time of the calling thread: what the main thread itself spent, apart from waiting for a
// core on a busy machine.
double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

void paintWindow(QWidget& window, QImage& target) {
    QPainter painter(&target);
    window.render(&painter);
}

// Scan, window, first picture.
void BM_OpenLibrary(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        Library library(services(f.folder / "cache-open"));
        QElapsedTimer timer;
        timer.start();
        library.reload();
        LibraryView view(library);
        view.resize(kWindow);
        view.show();
        QImage picture(kWindow, QImage::Format_ARGB32_Premultiplied);
        paintWindow(view, picture);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        state.PauseTiming();
        library.waitForBackgroundWork();
        state.ResumeTiming();
    }
}

// The scan alone: listing the folders and decoding 500 project files.
void BM_Scan(benchmark::State& state) {
    Fixture& f = fixture();
    Library library(services(f.folder / "cache-open"));
    library.reload();
    library.waitForBackgroundWork();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        library.reload();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
}

// One iteration is one frame of scrolling down by 90 pixels, back to the top at the end.
void scrollFrames(benchmark::State& state, bool warm) {
    Fixture& f = fixture();
    const fs::path cache = f.folder / (warm ? "cache-warm" : "cache-cold");
    if (warm) {
        // Fill the cache once.
        Library filler(services(cache));
        filler.reload();
        filler.waitForBackgroundWork();
    } else {
        fs::remove_all(cache);
    }
    Library library(services(cache));
    library.reload();
    LibraryView view(library);
    view.resize(kWindow);
    view.show();
    QApplication::processEvents();
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    double worstMs = 0;
    double totalMs = 0;
    int frames = 0;
    int over16 = 0;
    double eventsCpu = 0;
    double worstCpu = 0;
    int over16Cpu = 0;
    double scrollCpu = 0;
    double paintCpu = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const double t0 = threadCpuMs();
        QApplication::processEvents();
        const double t1 = threadCpuMs();
        bar->setValue(bar->value() + 90 >= bar->maximum() ? 0 : bar->value() + 90);
        const double t2 = threadCpuMs();
        // The window's own repaint into its backing store, as on screen: the scrolled content
        // is moved and only what came into view is painted.
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        QApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
        const double t3 = threadCpuMs();
        worstCpu = std::max(worstCpu, t3 - t0);
        if (std::getenv("LUMIVID_BENCH_TRACE") && t3 - t0 > 16.0)
            std::fprintf(stderr, "frame at %d: events %.1f scroll %.1f paint %.1f\n", bar->value(), t1 - t0, t2 - t1,
                         t3 - t2);
        over16Cpu += t3 - t0 > 16.0 ? 1 : 0;
        eventsCpu += t1 - t0;
        scrollCpu += t2 - t1;
        paintCpu += t3 - t2;
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        worstMs = std::max(worstMs, ms);
        totalMs += ms;
        over16 += ms > 16.0 ? 1 : 0;
        ++frames;
    }
    state.counters["worst_ms"] = worstMs;
    state.counters["mean_ms"] = frames ? totalMs / frames : 0;
    state.counters["frames_over_16ms"] = over16;
    state.counters["worst_cpu_ms"] = worstCpu;
    state.counters["frames_over_16ms_cpu"] = over16Cpu;
    state.counters["events_cpu_ms"] = frames ? eventsCpu / frames : 0;
    state.counters["scroll_cpu_ms"] = frames ? scrollCpu / frames : 0;
    state.counters["paint_cpu_ms"] = frames ? paintCpu / frames : 0;
    state.counters["content_px"] = bar->maximum() + bar->pageStep();
    library.waitForBackgroundWork();
}

void BM_ScrollColdCache(benchmark::State& state) { scrollFrames(state, false); }
void BM_ScrollWarmCache(benchmark::State& state) { scrollFrames(state, true); }

}  // namespace

BENCHMARK(BM_Scan)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenLibrary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrollColdCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ScrollWarmCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
