// The library window with 500 reels, frame by frame on the main thread: opening it (the window,
// the scan on the library's threads, the list published, the cards and their pictures) and
// scrolling it; and the memory it holds once every reel has been scrolled past. A frame is one
// pass of the event loop (the scan's list, arrived thumbnails, the scroll) and the window's
// repaint into its backing store, paced at 60 frames a second as a display would pace it.
// Thumbnails render on the library's thread pool meanwhile (cold: an empty thumbnail cache;
// warm: every thumbnail cached on disk).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/library/day_section.h"
#include "app/library/library_view.h"
#include "app/library/reel_card.h"
#include "app/library_model/library.h"
#include "app/library_model/reel_list.h"
#include "app/library_model/reel_pictures.h"
#include "app/polish/toaster.h"
#include "app/settings/settings_store.h"
#include "core/synthetic/synthetic.h"
#include "main_thread_steps.h"

namespace fs = std::filesystem;
using namespace lumivid;

namespace {

constexpr int kReels = 500;
const QSize kWindow(1280, 800);
constexpr double kFrameMs = 1000.0 / 60.0;
constexpr double kBudgetMs = 16.0;

struct Fixture {
    fs::path folder;

    explicit Fixture(int reels = kReels, const std::string& name = "library") {
        folder = fs::temp_directory_path() / ("lumivid-bench-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        const fs::path movie = folder / "movie.mov";
        fs::create_directories(folder);
        (void)Synthetic::writeMovie(movie, 640, 400, 3.0, 10, [](QPainter& painter, double t) {
            painter.scale(640.0 / Synthetic::W, 400.0 / Synthetic::H);
            Synthetic::drawApp(painter, 2.0 + t);
        });
        const auto start = std::chrono::system_clock::now();
        for (int i = 0; i < reels; ++i) {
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
        useLibrary();
    }
    ~Fixture() { fs::remove_all(folder); }
    void useLibrary() const { ::setenv("LUMIVID_LIBRARY_DIR", (folder / "library").c_str(), 1); }
};

Fixture& fixture() {
    static Fixture made;
    made.useLibrary();
    return made;
}

// The library of the peak-memory figure: four times as many reels, made on first use.
constexpr int kLargeLibraryReels = 2000;
Fixture& largeFixture() {
    static Fixture made(kLargeLibraryReels, "library-2000");
    made.useLibrary();
    return made;
}

// The window's toaster and settings, as the application hands them in; the settings are the
// benchmark's own file, so the user's are never touched.
Toaster& benchToaster() {
    static Toaster toaster;
    return toaster;
}

SettingsStore& benchSettings() {
    static SettingsStore store(QString::fromStdString(
        (fs::temp_directory_path() / ("lumivid-bench-settings-" + std::to_string(::getpid()) + ".conf")).string()));
    return store;
}

LibraryServices services(const fs::path& cache) {
    LibraryServices s;
    s.thumbnailCache = cache;
    return s;
}

// The main thread's steps, against the budget of one frame at 60 frames a second.
struct Steps : bench::MainThreadSteps {
    Steps() : MainThreadSteps(kBudgetMs) {}
};

// Runs `step` as one main-thread step and records it.
template <typename Step>
void measured(Steps& steps, const std::string& what, Step&& step) {
    steps.measure(what, std::forward<Step>(step));
}

// One frame: a pass of the event loop, then the window's own repaint into its backing store, as
// on screen (scrolled content is moved, only what came into view is painted).
void frame(const std::function<void()>& before = {}) {
    QApplication::processEvents();
    if (before) before();
    QApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    QApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}

// Sleeps until the next display tick after `start`, as a window waits for the next frame.
void waitForNextTick(const QElapsedTimer& clock, int frameIndex) {
    const double next = (frameIndex + 1) * kFrameMs;
    const double now = double(clock.nsecsElapsed()) / 1e6;
    if (now < next) QThread::usleep(static_cast<unsigned long>((next - now) * 1000.0));
}

// Whether every card inside the scrolled viewport has its picture.
bool visibleCardsHavePictures(const LibraryView& view) {
    bool any = false;
    for (DaySection* section : view.sections()) {
        for (ReelCard* card : section->grid()->cards()) {
            if (card->isVisible() && !card->visibleRegion().isEmpty()) {
                any = true;
                if (!card->hasThumb()) return false;
            }
        }
    }
    return any;
}

void fillCache(const fs::path& cache) {
    Library filler(services(cache));
    filler.scans().reload();
    filler.waitForBackgroundWork();
    QApplication::processEvents();
}

// What any start of the window costs, whatever the library holds: fonts, style, the first
// paint of the chrome. Done once before the measurements.
void warmUpTheApplication() {
    const fs::path empty = fs::temp_directory_path() / ("lumivid-bench-empty-" + std::to_string(::getpid()));
    const std::string library = std::getenv("LUMIVID_LIBRARY_DIR") ? std::getenv("LUMIVID_LIBRARY_DIR") : "";
    ::setenv("LUMIVID_LIBRARY_DIR", empty.c_str(), 1);
    {
        Library none(services({}));
        none.scans().reload();
        LibraryView view(none, benchToaster(), benchSettings());
        view.resize(kWindow);
        view.show();
        for (int i = 0; i < 3; ++i) frame();
    }
    ::setenv("LUMIVID_LIBRARY_DIR", library.c_str(), 1);
    fs::remove_all(empty);
}

// The scan alone, as it runs on one of the library's threads: listing the folders and decoding
// 500 project files.
void BM_Scan(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LibraryScans::scan(f.folder / "library"));
    }
}

// Opening: the window appears, the scan runs in the background, its list is published, the
// cards on screen are made and their pictures arrive. One iteration runs frames until every
// card in view shows its picture. `warm`: every thumbnail is on disk already.
void openLibrary(benchmark::State& state, bool warm) {
    Fixture& f = fixture();
    const fs::path cache = f.folder / (warm ? "cache-warm" : "cache-cold");
    if (warm) fillCache(cache);
    Steps steps;
    double listedMs = 0;
    double picturedMs = 0;
    int frames = 0;
    int opened = 0;
    for (auto _ : state) {
        ++opened;
        state.PauseTiming();
        if (!warm) fs::remove_all(cache);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        auto owned = std::make_unique<Library>(services(cache));
        Library& library = *owned;
        std::unique_ptr<LibraryView> view;
        measured(steps, "open " + std::to_string(opened) + ", window and scan asked for", [&] {
            view = std::make_unique<LibraryView>(library, benchToaster(), benchSettings());
            view->resize(kWindow);
            view->show();
            library.scans().reloadInBackground();
        });
        bool listed = false;
        for (int i = 0; i < 6000; ++i) {
            waitForNextTick(clock, i);
            measured(steps, "open " + std::to_string(opened) + ", frame " + std::to_string(i), [] { frame(); });
            ++frames;
            if (!listed && library.reels().hasLoaded()) {
                listed = true;
                listedMs += double(clock.nsecsElapsed()) / 1e6;
            }
            if (listed && visibleCardsHavePictures(*view)) break;
        }
        picturedMs += double(clock.nsecsElapsed()) / 1e6;
        state.PauseTiming();
        view.reset();
        owned.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    steps.report(state);
    const double n = double(state.iterations());
    state.counters["listed_ms"] = listedMs / n;
    state.counters["pictures_in_view_ms"] = picturedMs / n;
    state.counters["frames"] = frames / n;
}

void BM_OpenColdCache(benchmark::State& state) { openLibrary(state, false); }
void BM_OpenWarmCache(benchmark::State& state) { openLibrary(state, true); }

// One iteration is one frame of scrolling down by 90 pixels, back to the top at the end. The
// window is opened the way the application opens it, and scrolling starts as soon as the list
// is in; cold, the 500 stills render on the library's threads all through.
void scrollFrames(benchmark::State& state, bool warm) {
    Fixture& f = fixture();
    const fs::path cache = f.folder / (warm ? "cache-warm" : "cache-cold");
    if (warm) {
        fillCache(cache);
    } else {
        fs::remove_all(cache);
    }
    Library library(services(cache));
    LibraryView view(library, benchToaster(), benchSettings());
    view.resize(kWindow);
    view.show();
    library.scans().reloadInBackground();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; !library.reels().hasLoaded() && i < 6000; ++i) {
        waitForNextTick(clock, i);
        frame();
    }
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    Steps steps;
    int index = 0;
    clock.restart();
    for (auto _ : state) {
        state.PauseTiming();
        waitForNextTick(clock, index++);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        measured(steps, "scroll: frame", [&] {
            frame([&] { bar->setValue(bar->value() + 90 >= bar->maximum() ? 0 : bar->value() + 90); });
        });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    steps.report(state);
    state.counters["content_px"] = bar->maximum() + bar->pageStep();
    library.waitForBackgroundWork();
}

void BM_ScrollColdCache(benchmark::State& state) { scrollFrames(state, false); }
void BM_ScrollWarmCache(benchmark::State& state) { scrollFrames(state, true); }

// The process's resident memory in MiB, as the kernel counts it, once the allocator has handed
// back what it holds free: what is in use, not what earlier work left in the heap.
double residentMiB() {
    ::malloc_trim(0);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

double mib(double bytes) { return bytes / (1024.0 * 1024.0); }

// The window opened the way the application opens it, paced at the display's rate.
struct PacedWindow {
    std::unique_ptr<Library> library;
    std::unique_ptr<LibraryView> view;
    QElapsedTimer clock;
    int tick = 0;

    explicit PacedWindow(const fs::path& cache)
        : library(std::make_unique<Library>(services(cache))), view(std::make_unique<LibraryView>(*library, benchToaster(), benchSettings())) {
        view->resize(kWindow);
        view->show();
        library->scans().reloadInBackground();
        clock.start();
    }
    ~PacedWindow() {
        view.reset();
        library.reset();
        QApplication::processEvents();
    }

    // Frames until the list is in and every card in view shows its picture.
    void framesUntilPictured(int maxFrames = 600) {
        for (int i = 0; i < maxFrames; ++i) {
            waitForNextTick(clock, tick++);
            frame();
            if (library->reels().hasLoaded() && visibleCardsHavePictures(*view)) return;
        }
    }
    // Scrolls a page at a time to the end, each page held until it is pictured; the pages.
    int scrollThrough(int maxFramesAPage = 600) {
        QScrollBar* bar = view->scrollArea()->verticalScrollBar();
        int pages = 0;
        for (int value = 0; value < bar->maximum();) {
            value = std::min(bar->maximum(), value + bar->pageStep());
            bar->setValue(value);
            framesUntilPictured(maxFramesAPage);
            ++pages;
        }
        library->waitForBackgroundWork();
        for (int i = 0; i < 10; ++i) frame();
        return pages;
    }
};

// The memory of the window with 500 reels: opened the way the application opens it (warm cache:
// every thumbnail is on disk), then scrolled page by page to the end, each page held until its
// cards show their pictures. Resident memory before the window, when its first page is pictured
// and at the end, the picture cache's own bytes against its budget, and how many cards still
// hold a picture (cards scrolled out of sight let go of theirs).
void BM_MemoryAfterScrollingAll(benchmark::State& state) {
    Fixture& f = fixture();
    const fs::path cache = f.folder / "cache-warm";
    // Pictures in memory of their own, so that a picture let go is memory given back: with the
    // allocator's moving threshold they would land in its heap, and what the process holds would
    // depend on what was freed before.
    ::mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    fillCache(cache);
    for (auto _ : state) {
        // What earlier windows and libraries left waiting in the event queue goes first.
        for (int i = 0; i < 3; ++i) frame();
        const double empty = residentMiB();
        auto window = std::make_unique<PacedWindow>(cache);
        window->framesUntilPictured();
        const double before = residentMiB();
        const int pages = window->scrollThrough();
        const double after = residentMiB();
        Library* library = window->library.get();
        LibraryView* view = window->view.get();
        int holding = 0;
        for (DaySection* section : view->sections()) {
            for (ReelCard* card : section->grid()->cards()) {
                if (card->hasThumb()) ++holding;
            }
        }
        const PictureCache& memory = library->pictures().memory();
        state.counters["rss_without_window_mib"] = empty;
        state.counters["rss_first_page_mib"] = before;
        state.counters["rss_after_mib"] = after;
        state.counters["cache_mib"] = mib(double(memory.bytes()));
        state.counters["cache_pictures"] = double(memory.count());
        state.counters["budget_mib"] = mib(double(memory.budget()));
        state.counters["cards_with_pictures"] = holding;
        state.counters["pages"] = pages;
        // What every thumbnail in memory at once would take, as before the budget (no scrub
        // frames were asked for: every picture held is a thumbnail).
        const double perPicture = memory.count() ? double(memory.bytes()) / double(memory.count()) : 0.0;
        state.counters["all_thumbnails_mib"] = mib(perPicture * kReels);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// The highest resident memory of the process since the last resetPeakResident(), in MiB.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

// Starts the peak over from what is resident now (the kernel's "5" of clear_refs).
void resetPeakResident() {
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The window as the application opens it on a library with a cold thumbnail cache (every still
// is rendered on the library's threads meanwhile), then scrolled a page at a time to the last
// reel, each page held until its cards show their pictures. `peak_rss_mib`: the highest resident
// memory of the whole run, counted from just before the window; `rss_before_mib` what was
// resident then.
void BM_PeakMemoryScrolling2000(benchmark::State& state) {
    Fixture& f = largeFixture();
    const fs::path cache = f.folder / "cache-cold";
    for (auto _ : state) {
        fs::remove_all(cache);
        for (int i = 0; i < 3; ++i) frame();
        resetPeakResident();
        const double before = residentMiB();
        auto window = std::make_unique<PacedWindow>(cache);
        window->framesUntilPictured(6000);
        const int pages = window->scrollThrough(6000);
        const PictureCache& memory = window->library->pictures().memory();
        state.counters["rss_before_mib"] = before;
        state.counters["peak_rss_mib"] = peakResidentMiB();
        state.counters["rss_after_mib"] = residentMiB();
        state.counters["cache_mib"] = mib(double(memory.bytes()));
        state.counters["cache_pictures"] = double(memory.count());
        state.counters["pages"] = pages;
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}

// Three reels whose pointer logs are 128 MB each (rows every millisecond, as a fast mouse moves,
// for about 80 minutes): the window opened with a cold thumbnail cache until the three cards show
// their pictures, the three stills rendering at once on the library's threads.
void BM_PeakMemoryLargePointerLogs(benchmark::State& state) {
    const fs::path folder = fs::temp_directory_path() / ("lumivid-bench-logs-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path movie = folder / "movie.mov";
    (void)Synthetic::writeMovie(movie, 640, 400, 3.0, 10, [](QPainter& painter, double t) {
        painter.scale(640.0 / Synthetic::W, 400.0 / Synthetic::H);
        Synthetic::drawApp(painter, 2.0 + t);
    });
    const fs::path log = folder / "events.json";
    double seconds = 0;
    {
        constexpr std::uintmax_t kLogBytes = 128ull * 1000 * 1000;
        std::ofstream out(log, std::ios::binary);
        out << R"({"version":1,"duration":0,"cursor":[)";
        char row[80];
        std::uintmax_t written = 0;
        for (long i = 0; written < kLogBytes; ++i) {
            seconds = double(i) / 1000.0;
            const int n = std::snprintf(row, sizeof row, "%s[%.3f,%.4f,%.4f]", i ? "," : "", seconds,
                                        0.5 + 0.4 * std::sin(seconds), 0.5 + 0.4 * std::cos(1.3 * seconds));
            out.write(row, n);
            written += std::uintmax_t(n);
        }
        out << R"(],"clicks":[)";
        for (int c = 0; c < int(seconds); c += 2) out << (c ? "," : "") << "[" << c << ".25,0.5,0.5]";
        out << "]}";
    }
    const auto now = std::chrono::system_clock::now();
    for (int i = 0; i < 3; ++i) {
        const fs::path reel = folder / "library" / ("reel-" + std::to_string(i));
        fs::create_directories(reel);
        fs::create_hard_link(movie, reel / "raw.mov");
        fs::create_hard_link(log, reel / "events.json");
        ProjectInfo info;
        info.name = "Long session " + std::to_string(i);
        info.created = now - std::chrono::minutes(i);
        info.duration = seconds;
        info.width = 640;
        info.height = 400;
        (void)Project(reel, info).save();
    }
    ::setenv("LUMIVID_LIBRARY_DIR", (folder / "library").c_str(), 1);
    const fs::path cache = folder / "cache";
    for (auto _ : state) {
        fs::remove_all(cache);
        for (int i = 0; i < 3; ++i) frame();
        resetPeakResident();
        const double before = residentMiB();
        auto window = std::make_unique<PacedWindow>(cache);
        window->framesUntilPictured(60 * 600);
        window->library->waitForBackgroundWork();
        state.counters["rss_before_mib"] = before;
        state.counters["peak_rss_mib"] = peakResidentMiB();
        state.counters["pictured"] = visibleCardsHavePictures(*window->view) ? 1 : 0;
        state.counters["log_mb"] = double(fs::file_size(log)) / 1e6;
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    fs::remove_all(folder);
}

}  // namespace

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_OpenColdCache)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenWarmCache)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ScrollColdCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_ScrollWarmCache)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(BM_MemoryAfterScrollingAll)->Unit(benchmark::kMillisecond)->Iterations(1);
// Each of these is best run in a process of its own (--benchmark_filter), so that nothing
// measured before it shapes the heap it starts from.
BENCHMARK(BM_PeakMemoryScrolling2000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PeakMemoryLargePointerLogs)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    warmUpTheApplication();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
