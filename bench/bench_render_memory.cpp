// What a render costs in memory, from the Render sheet over the open editor against the headless
// render: the same reel exported to the same MP4 (1080p, 60 fps, the reel's own settings), each
// way in a process of its own, so that neither inherits the other's memory:
//   (a) headless, as LUMIVID_RENDER exports: Exporter::exportReel on a thread of its own;
//   (b) the editor open on the reel, as the application opens it (the model with its preview
//       player, the window with its side panel and storyboard, drawn off screen), left to settle
//       (its first frame, storyboard cards and Look previews made), then Ctrl+E's Render sheet
//       and Return, as a user renders.
// Each process notes its resident memory just before the render (the "before") and the highest
// it reached during the render (VmHWM, started over from the before through clear_refs); the
// render's cost is the peak less the before. The sheet's render should cost what the headless
// one does: everything (b) holds beyond (a) before the render is the editor's own.
//
// Usage: bench_render_memory [reel folder|movie file|-] [runs] [seconds the editor settles]
// A movie file is made into a reel first, as an import makes it. Without either (or with `-`) it
// renders the synthetic reel (14 s, 1440 × 900 at 30 fps), made once in a temporary folder.
// Settings go to a temporary folder of their own.
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/editor/editor_model.h"
#include "app/editor/editor_pictures.h"
#include "app/editor/editor_services.h"
#include "app/editor/editor_work.h"
#include "app/editor/preview_session.h"
#include "app/editor_window/editor_assembly.h"
#include "app/editor_window/editor_view.h"
#include "app/polish/clock.h"
#include "app/polish/toaster.h"
#include "app/render_model/render_job.h"
#include "app/render_model/render_runs.h"
#include "app/render_sheet/render_sheet.h"
#include "app/settings/settings_store.h"
#include "app/theme/fonts.h"
#include "bench_fixtures.h"
#include "core/export/exporter.h"
#include "core/playback/preview_player.h"
#include "core/synthetic/synthetic.h"
#include "platform/desktop/desktop_picture.h"

namespace {

using lumivid::bench::median;

using namespace lumivid;
namespace fs = std::filesystem;

// MiB of a /proc/self/status line ("VmRSS:", "VmHWM:").
double statusMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(std::string(key).size())) / 1024.0;
    }
    return 0;
}

// Starts the peak over from what is resident now (the kernel's "5" of clear_refs).
void restartPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The options of the sheet with the stored choices the children set: the master preset at
// 1080p and 60 fps.
ExportOptions mp4At1080p60() {
    ExportOptions options;
    options.shortSide = 1080;
    options.fps = 60;
    return options;
}

// Runs the event loop for `ms`, as the application's loop runs between events.
void runFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Measured {
    double before = 0;
    double peak = 0;
};

Measured headless(const Project& reel, const fs::path& exports) {
    runFor(500);
    Measured measured;
    measured.before = statusMiB("VmRSS:");
    restartPeak();
    Status done = success();
    std::thread render([&] {
        const ExportCancel cancel;
        done = Exporter::exportReel(reel, reel.info().settings, mp4At1080p60(), exports / "headless.mp4", std::nullopt,
                                    cancel, {}, [](double) {});
    });
    render.join();
    measured.peak = statusMiB("VmHWM:");
    if (!done) {
        std::fprintf(stderr, "headless export failed: %s\n", done.error().describe().c_str());
        std::exit(1);
    }
    return measured;
}

EditorServices editorServices() {
    EditorServices services;
    services.makePlayer = []() -> std::unique_ptr<Player> { return PreviewPlayer::withSpeaker(); };
    services.save = [](const Project& project, const std::string& bytes, const Project::Expected& expected) {
        return project.saveEncoded(bytes, expected);
    };
    services.thumbnails = EditorPictures::makeThumbnails;
    services.lookPreviews = EditorPictures::renderLookPreviews;
    services.work = EditorWork::pool();
    services.wallpaper = currentDesktopPicture;
    services.clock = &Clock::system();
    return services;
}

Measured fromTheEditor(const Project& reel, int settleSeconds) {
    SettingsStore store;
    Toaster toaster;
    RenderRuns runs;
    EditorModel model(reel, editorServices());
    std::atomic<int> frames = 0;
    QObject::connect(&model.preview(), &PreviewSession::frameReady, [&frames](const auto&) { ++frames; });
    std::unique_ptr<EditorView> view(assembleEditor(model, toaster, store, runs));
    view->resize(1440, 900);
    view->show();
    QElapsedTimer opening;
    opening.start();
    while (frames == 0 && opening.elapsed() < 120'000) runFor(50);
    // The storyboard's cards, the Look previews and the preview's frames drawn ahead.
    runFor(settleSeconds * 1000);

    // LUMIVID_BENCH_PLAYING: the preview plays on behind the sheet, as it does when Ctrl+E comes
    // during playback.
    if (std::getenv("LUMIVID_BENCH_PLAYING") != nullptr) {
        model.togglePlay();
        runFor(3000);
    }
    // LUMIVID_BENCH_RENDERS: that many renders one after the other, in one showing of the editor.
    const char* rendersText = std::getenv("LUMIVID_BENCH_RENDERS");
    const int renders = rendersText != nullptr ? std::max(1, std::atoi(rendersText)) : 1;
    Measured measured;
    measured.before = statusMiB("VmRSS:");
    restartPeak();
    for (int render = 0; render < renders; ++render) {
        view->openRenderSheet();
        runFor(300);
        auto* sheet = view->findChild<RenderSheet*>();
        if (sheet == nullptr) {
            std::fprintf(stderr, "no Render sheet\n");
            std::exit(1);
        }
        RenderJob& job = sheet->view()->job();
        QEventLoop loop;
        QObject::connect(&job, &RenderJob::stateChanged, &loop, [&] {
            if (!job.isRendering()) loop.quit();
        });
        sheet->view()->pressReturn();
        loop.exec();
        if (job.state().kind != RenderState::Kind::done) {
            std::fprintf(stderr, "the sheet's render failed: %s\n", job.state().message.toStdString().c_str());
            std::exit(1);
        }
        sheet->reject();
        runFor(300);
    }
    measured.peak = statusMiB("VmHWM:");
    view.reset();
    model.close();
    return measured;
}

// One measurement in a child process of its own: `mode` is "headless" or "editor".
Measured inChild(const std::string& mode, const fs::path& reel, const fs::path& work, int settleSeconds) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) std::exit(1);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        ::dup2(pipeEnds[1], 3);
        const std::string settle = std::to_string(settleSeconds);
        ::execl("/proc/self/exe", "bench_render_memory", "--child", mode.c_str(), reel.c_str(), work.c_str(),
                settle.c_str(), static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) said.append(buffer, std::size_t(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    Measured measured;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(said.c_str(), "%lf %lf", &measured.before, &measured.peak) != 2) {
        std::fprintf(stderr, "the %s run failed\n", mode.c_str());
        std::exit(1);
    }
    return measured;
}

int child(int argc, char** argv) {
    const std::string mode = argv[2];
    const fs::path reelFolder = argv[3];
    const fs::path work = argv[4];
    const int settleSeconds = argc > 5 ? std::atoi(argv[5]) : 10;
    ::setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    QApplication app(argc, argv);
    // The application's names, so its settings go where the store makes its folder.
    QApplication::setOrganizationName(QStringLiteral("Lumivid"));
    QApplication::setApplicationName(QStringLiteral("Lumivid"));
    fs::create_directories(work / "config" / "Lumivid");
    Fonts::load();
    auto reel = Project::load(reelFolder);
    if (!reel) return 1;
    // The sheet's choices: the master preset at 1080p, 60 fps, into the work folder.
    {
        SettingsStore store;
        store.setValue(SettingsStore::renderPreset, QStringLiteral("master"));
        store.setValue(SettingsStore::exportShortSide, 1080);
        store.setValue(SettingsStore::exportFPS, 60);
        store.setValue(SettingsStore::exportFolder, QString::fromStdString((work / "exports").string()));
    }
    const Measured measured =
        mode == "headless" ? headless(*reel, work / "exports") : fromTheEditor(*reel, settleSeconds);
    const std::string line = std::to_string(measured.before) + " " + std::to_string(measured.peak) + "\n";
    if (::write(3, line.data(), line.size()) < 0) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 4 && std::string(argv[1]) == "--child") return child(argc, argv);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path work = fs::temp_directory_path() / ("lumivid-render-memory-bench-" + std::to_string(::getpid()));
    fs::create_directories(work / "exports");

    fs::path reelFolder;
    if (argc > 1 && fs::is_directory(argv[1])) {
        reelFolder = argv[1];
    } else if (argc > 1 && std::string(argv[1]) != "-") {
        // A movie, imported: copied in as raw.mov and registered.
        reelFolder = work / "reel";
        fs::create_directories(reelFolder);
        fs::copy_file(argv[1], reelFolder / "raw.mov");
        Project::Registration registration;
        registration.name = fs::path(argv[1]).stem().string();
        registration.hasAudio = true;
        if (auto registered = Project::registerReel(reelFolder, registration); !registered) {
            std::fprintf(stderr, "%s\n", registered.error().describe().c_str());
            return 1;
        }
    } else {
        QGuiApplication app(argc, argv);
        std::printf("making the synthetic reel...\n");
        auto made = Synthetic::makeProject(work / "reel", "Bench", Synthetic::Camera::without,
                                           std::chrono::system_clock::now());
        if (!made) {
            std::fprintf(stderr, "%s\n", made.error().describe().c_str());
            return 1;
        }
        reelFolder = made->folder();
    }
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const int settle = argc > 3 ? std::max(0, std::atoi(argv[3])) : 10;
    std::printf("MP4 1920 x 1080 at 60 fps; %d runs each way, the editor settling %d s first\n", runs, settle);
    std::vector<double> a;
    std::vector<double> b;
    std::vector<double> editorHolds;
    for (int run = 1; run <= runs; ++run) {
        // Each run in the other order than the one before, so a machine getting busier or quieter
        // weighs on both alike.
        Measured plain;
        Measured sheet;
        if (run % 2 == 1) {
            plain = inChild("headless", reelFolder, work, settle);
            sheet = inChild("editor", reelFolder, work, settle);
        } else {
            sheet = inChild("editor", reelFolder, work, settle);
            plain = inChild("headless", reelFolder, work, settle);
        }
        a.push_back(plain.peak - plain.before);
        b.push_back(sheet.peak - sheet.before);
        editorHolds.push_back(sheet.before - plain.before);
        std::printf(
            "run %d: (a) headless %.0f -> %.0f MiB, the render %.0f MiB | (b) editor %.0f -> %.0f MiB, the render %.0f "
            "MiB | b/a %.3f\n",
            run, plain.before, plain.peak, a.back(), sheet.before, sheet.peak, b.back(), b.back() / a.back());
        std::fflush(stdout);
    }
    std::printf(
        "median: the render (a) %.0f MiB (b) %.0f MiB, b/a %.3f; the open editor holds %.0f MiB more before it\n",
        median(a), median(b), median(b) / median(a), median(editorHolds));
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return 0;
}
