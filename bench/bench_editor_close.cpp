// The close of an editor over a reel whose project.json is about 12 MB (tens of thousands of
// zooms, as a script may write them): what the application's end waits for after an edit. The
// model stands over the editor tests' fakes for its pictures and builds, with the real saves: the
// writer thread, the project file written into a temporary folder and read back before each
// write, the file watched. Timed: the model's close after one edit not saved yet, and after an
// edit made while the autosave of the one before is being written. The counters say how many
// times the project file was encoded and read as a reel during the close. Timed apart, for the
// sums: one encoding of the record, and one reading of its file as a reel.

#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <memory>
#include <string>

#include "app/editor/editor_model.h"
#include "app/editor/project_file_watch.h"
#include "app/editor/reel_saver.h"
#include "editor_harness.h"

using namespace lumivid;

namespace {

constexpr double kCloseReelSeconds = 600;
// A zoom takes about 150 bytes of the pretty-printed file.
constexpr int kCloseReelZooms = 12 * 1024 * 1024 / 150;

ProjectInfo largeRecord() {
    ProjectInfo info;
    info.name = "Large";
    info.duration = kCloseReelSeconds;
    info.width = 1920;
    info.height = 1080;
    for (int i = 0; i < kCloseReelZooms; ++i) {
        ZoomSegment zoom;
        zoom.start = kCloseReelSeconds * i / kCloseReelZooms;
        zoom.end = zoom.start + 0.5 * kCloseReelSeconds / kCloseReelZooms;
        info.settings.zooms.push_back(zoom);
    }
    return info;
}

struct LargeReel {
    test::EditorHarness harness;
    std::unique_ptr<EditorModel> model;

    LargeReel() {
        const Project project(harness.dir / "reel", largeRecord());
        std::filesystem::create_directories(project.folder());
        (void)project.save();
        EditorServices services = harness.services();
        services.saveOffMainThread = true;
        services.save = [](const Project& reel, const std::string& bytes, const Project::Expected& expected) {
            return reel.saveEncoded(bytes, expected);
        };
        services.readProjectFile = [](const Project& reel) {
            return ProjectFileWatch::readFile(reel.infoURL().string());
        };
        services.watchIntervalMs = 1000;
        model = std::make_unique<EditorModel>(project, services);
        harness.settle();
    }
    void edit(double end) {
        model->edit([end](ProjectSettings& s) { s.cuts = {CutSegment{Uuid::random(), 4, end}}; });
    }
};

void timeClose(benchmark::State& state, bool autosaveWriting) {
    double encodes = 0;
    double decodes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LargeReel reel;
        if (autosaveWriting) {
            reel.edit(8);
            // The autosave goes to the writer thread; the next edit comes while it writes.
            reel.harness.clock.advance(ReelSaver::kSaveDelayMs);
        }
        reel.edit(9);
        const ProjectInfo::FileCodings before = ProjectInfo::fileCodings();
        QElapsedTimer wall;
        wall.start();
        state.ResumeTiming();
        reel.model->close();
        state.PauseTiming();
        state.SetIterationTime(double(wall.nsecsElapsed()) / 1e9);
        const ProjectInfo::FileCodings after = ProjectInfo::fileCodings();
        encodes += double(after.encodes - before.encodes);
        decodes += double(after.decodes - before.decodes);
        reel.model.reset();
        state.ResumeTiming();
    }
    state.counters["encodes"] = benchmark::Counter(encodes, benchmark::Counter::kAvgIterations);
    state.counters["decodes"] = benchmark::Counter(decodes, benchmark::Counter::kAvgIterations);
}

void BM_CloseAfterAnEdit(benchmark::State& state) { timeClose(state, false); }
void BM_CloseWhileTheAutosaveWrites(benchmark::State& state) { timeClose(state, true); }

void BM_EncodeTheRecord(benchmark::State& state) {
    const ProjectInfo info = largeRecord();
    std::size_t bytes = 0;
    for (auto _ : state) bytes = info.encodeFile()->size();
    state.counters["MiB"] = double(bytes) / (1024.0 * 1024.0);
}

void BM_ReadTheRecord(benchmark::State& state) {
    const std::string bytes = *largeRecord().encodeFile();
    for (auto _ : state) benchmark::DoNotOptimize(ProjectInfo::decodeFile(bytes));
}

BENCHMARK(BM_EncodeTheRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadTheRecord)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CloseAfterAnEdit)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CloseWhileTheAutosaveWrites)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
