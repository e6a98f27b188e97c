// What the Render sheet's running face costs a render: the same reel exported to the same MP4
// (1080p, 60 fps, the reel's own settings) in two ways, back to back, in pairs:
//   (a) headless, as LUMIVID_RENDER exports: Exporter::exportReel on a thread of its own with
//       no preview and no one listening to its progress;
//   (b) from the Render sheet, open over a window drawn off screen: its job runs the export and
//       the running face shows every preview frame, the film strip, the percentage and the time
//       left, repainting as it would on screen.
// Prints every pair, the medians of wall time and of the process's CPU time with their ratios
// b/a, and the main thread's CPU time during (b): what showing the render cost, all of it taken
// from the cores the export uses. On a busy machine the wall times of single runs swing by tens
// of per cent; the CPU times hold much steadier.
//
// Usage: bench_render_sheet [reel folder] [pairs]
// Without a folder it renders the synthetic reel (14 s, 1440 × 900 at 30 fps), made once in a
// temporary folder. Settings go to a temporary folder of their own (the user's stay as they are).
#include <unistd.h>

#include <ctime>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/polish/toaster.h"
#include "app/render_model/render_job.h"
#include "app/render_model/render_runs.h"
#include "app/render_sheet/render_sheet.h"
#include "app/settings/settings_store.h"
#include "app/theme/fonts.h"
#include "bench_fixtures.h"
#include "core/export/exporter.h"
#include "core/synthetic/synthetic.h"

namespace {

using lumivid::bench::median;

using namespace lumivid;
namespace fs = std::filesystem;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// CPU time of the whole process, every thread, user and system.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

ExportOptions mp4At1080p60() { return ExportOptions{}; }

struct Timing {
    double seconds = 0;
    double cpuSeconds = 0;  // the whole process
};

Timing headless(const Project& reel, const fs::path& file) {
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    Status done = success();
    std::thread render([&] {
        const ExportCancel cancel;
        done = Exporter::exportReel(reel, reel.info().settings, mp4At1080p60(), file, std::nullopt, cancel, {},
                                    [](double) {});
    });
    render.join();
    if (!done) {
        std::fprintf(stderr, "headless export failed: %s\n", done.error().describe().c_str());
        std::exit(1);
    }
    return {clock.nsecsElapsed() / 1e9, processCpuSeconds() - cpuBefore};
}

struct SheetRun {
    double seconds = 0;
    double cpuSeconds = 0;
    double uiCpuSeconds = 0;
    int updates = 0;
};

SheetRun fromTheSheet(const Project& reel, QWidget& window, SettingsStore& store, Toaster& toaster, RenderRuns& runs) {
    RenderSheetServices services;
    services.settings = &store;
    services.toaster = &toaster;
    services.runs = &runs;
    RenderSource source{reel, reel.info().settings, std::nullopt, TimeMap(reel.info().settings, reel.info().duration)};
    auto* sheet = RenderSheet::present(source, services, &window);
    RenderJob& job = sheet->view()->job();
    SheetRun run;
    QObject::connect(&job, &RenderJob::figuresChanged, &job, [&run] { ++run.updates; });
    const double cpuBefore = threadCpuSeconds();
    const double processBefore = processCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    // The event loop runs as the application's does, sleeping until there is something to do.
    QEventLoop loop;
    QObject::connect(&job, &RenderJob::stateChanged, &loop, [&] {
        if (!job.isRendering()) loop.quit();
    });
    sheet->view()->pressReturn();
    loop.exec();
    run.seconds = clock.nsecsElapsed() / 1e9;
    run.uiCpuSeconds = threadCpuSeconds() - cpuBefore;
    run.cpuSeconds = processCpuSeconds() - processBefore;
    if (job.state().kind != RenderState::Kind::done) {
        std::fprintf(stderr, "the sheet's render failed: %s\n", job.state().message.toStdString().c_str());
        std::exit(1);
    }
    sheet->reject();
    QApplication::processEvents();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path work = fs::temp_directory_path() / ("lumivid-render-sheet-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "exports");
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    Fonts::load();

    std::optional<Project> reel;
    if (argc > 1 && std::string(argv[1]) != "-") {
        auto loaded = Project::load(argv[1]);
        if (!loaded) {
            std::fprintf(stderr, "no reel in %s: %s\n", argv[1], loaded.error().describe().c_str());
            return 1;
        }
        reel = *loaded;
    } else {
        std::printf("making the synthetic reel...\n");
        auto made = Synthetic::makeProject(work / "reel", "Bench", Synthetic::Camera::without,
                                           std::chrono::system_clock::now());
        if (!made) {
            std::fprintf(stderr, "%s\n", made.error().describe().c_str());
            return 1;
        }
        reel = *made;
    }
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    // What the editor hands the sheet in the application: its settings, toaster and runs.
    SettingsStore store;
    Toaster toaster;
    RenderRuns runs;
    store.setValue(SettingsStore::exportFolder, QString::fromStdString((work / "exports").string()));

    QWidget window;
    window.resize(1100, 760);
    window.show();

    std::printf("reel %.1f s, %.0f x %.0f -> MP4 1920 x 1080 at 60 fps; %d pairs\n", reel->info().duration,
                reel->info().width, reel->info().height, pairs);
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> aCpu;
    std::vector<double> bCpu;
    std::vector<double> ui;
    for (int pair = 1; pair <= pairs; ++pair) {
        // Each pair runs its two halves in the other order than the pair before, so a machine
        // getting busier or quieter weighs on both alike.
        Timing plain;
        SheetRun sheet;
        if (pair % 2 == 1) {
            plain = headless(*reel, work / "headless.mp4");
            sheet = fromTheSheet(*reel, window, store, toaster, runs);
        } else {
            sheet = fromTheSheet(*reel, window, store, toaster, runs);
            plain = headless(*reel, work / "headless.mp4");
        }
        a.push_back(plain.seconds);
        b.push_back(sheet.seconds);
        aCpu.push_back(plain.cpuSeconds);
        bCpu.push_back(sheet.cpuSeconds);
        ui.push_back(sheet.uiCpuSeconds);
        std::printf(
            "pair %d: wall (a) %.2f s (b) %.2f s b/a %.3f | CPU (a) %.2f s (b) %.2f s b/a %.3f | main thread %.2f s, "
            "%d updates\n",
            pair, plain.seconds, sheet.seconds, sheet.seconds / plain.seconds, plain.cpuSeconds, sheet.cpuSeconds,
            sheet.cpuSeconds / plain.cpuSeconds, sheet.uiCpuSeconds, sheet.updates);
        std::fflush(stdout);
    }
    std::printf(
        "median: wall (a) %.2f s (b) %.2f s b/a %.3f | CPU (a) %.2f s (b) %.2f s b/a %.3f | main thread %.2f s "
        "(%.1f %% of (b)'s CPU)\n",
        median(a), median(b), median(b) / median(a), median(aCpu), median(bCpu), median(bCpu) / median(aCpu),
        median(ui), 100.0 * median(ui) / median(bCpu));
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
