// The export benchmark's command-line half (bench/export_vs_ffmpeg.sh drives it):
//
//   bench_export_cli make-reel <folder>
//       turns a folder holding raw.mov into a reel: a pointer log that wanders and clicks
//       every few seconds (events.json) and a project file registered by the engine itself,
//       with the automatic zooms the clicks give.
//   bench_export_cli canvas <folder> <side>
//       prints the canvas (width height) an MP4 export of the reel at that short side draws.
//   bench_export_cli encoder <width> <height> <fps>
//       prints the x264 settings an export of that canvas uses (preset, bit rate, key frame
//       interval), so the ffmpeg reference encodes exactly alike.
//   bench_export_cli export <folder> <out.mp4|out.gif> [fps] [side] [no-zoom|frame-clicks]
//       exports the reel with its own settings, as the render sheet does (an MP4 at 60 fps
//       and 1080 on the short side by default; a GIF with fps and side as its frame rate and
//       long side), and prints the wall time and the frames written. With no-zoom the reel's
//       zooms are left out (the picture then moves only where the recording does); with
//       frame-clicks its zooms frame the clicks inside them instead of following the pointer.
//   bench_export_cli add-clicks <folder> <count>
//       rewrites the reel's events.json with its pointer rows and `count` clicks spread over
//       the recording, written as short as JSON allows (a tenth of a second, corner points) so
//       that ten million of them stay under the reader's 128 MiB limit.
//   bench_export_cli grow-log <folder> <bytes>
//       rewrites the reel's events.json as a recorder's log of about `bytes` bytes: pointer rows
//       at full precision spread over the recording, and a click every tenth row.
//   bench_export_cli grow-project <folder> <bytes>
//       rewrites the reel's project.json with zooms spread over the recording until the file
//       is about `bytes` long: a record of many thousands of segments, for what saving and
//       quitting cost with it.
//   bench_export_cli pack-zooms <folder> <bytes>
//       rewrites the reel's project.json with zooms end to end from the start until the file
//       is about `bytes` long: each 60 ms, long enough to be a shot the editor keeps, and of
//       another scale than the one before, so an edit neither joins nor drops them (grow-project's
//       are slivers, which the first edit drops). The reel must be long enough for them.
//   bench_export_cli load-events <folder>
//       reads the reel's events.json as the export does and prints the time and the rows.
//   bench_export_cli code-project <folder> [runs]
//       encodes the reel's project record as a save does and reads it back as an open does,
//       and prints the median time of each (and fails if the record does not read back whole).
//
// A program of its own rather than a Google Benchmark: the script measures it from outside
// with /usr/bin/time, which gives the peak memory as well.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

#include "core/common/atomic_file.h"
#include "core/export/exporter.h"
#include "core/export/mp4_writer.h"
#include "core/media/movie_probe.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"

namespace {

using namespace lumivid;

int makeReel(const std::filesystem::path& folder) {
    const auto probe = probeMovie(folder / "raw.mov");
    if (!probe) {
        std::fprintf(stderr, "cannot read raw.mov: %s\n", probe.error().describe().c_str());
        return 1;
    }
    const double duration = probe->durationSeconds;
    RecordingEvents events;
    events.duration = duration;
    // The pointer glides over the screen at 60 rows a second, as the recorder logs it.
    for (int i = 0; i <= static_cast<int>(duration * 60); ++i) {
        const double t = i / 60.0;
        events.cursor.push_back({t, 0.5 + 0.35 * std::sin(t * 0.45), 0.5 + 0.3 * std::cos(t * 0.6)});
    }
    // A click every 7 s, which gives the reel its automatic zooms.
    for (double t = 2.0; t < duration - 1.0; t += 7.0) {
        events.clicks.push_back({t, 0.5 + 0.35 * std::sin(t * 0.45), 0.5 + 0.3 * std::cos(t * 0.6)});
    }
    const auto bytes = events.encodeFile();
    if (!bytes || !writeFileAtomically(folder / "events.json", *bytes)) {
        std::fprintf(stderr, "cannot write events.json\n");
        return 1;
    }
    Project::Registration registration;
    registration.name = "Export benchmark";
    registration.hasAudio = probe->hasAudio;
    const auto project = Project::registerReel(folder, registration);
    if (!project) {
        std::fprintf(stderr, "cannot register the reel: %s\n", project.error().describe().c_str());
        return 1;
    }
    std::printf("reel: %.2f s, %gx%g, %zu clicks, %zu zooms\n", project->info().duration, project->info().width,
                project->info().height, events.clicks.size(), project->info().settings.zooms.size());
    return 0;
}

using File = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

// Writes events.json as the recorder does, row by row: ten million rows as one document in
// memory would measure the benchmark, not the reader.
template <typename WriteClicks>
int writeLog(const std::filesystem::path& folder, const Project& project, WriteClicks&& writeClicks,
             long long extraCursorRows) {
    const RecordingEvents kept = project.loadEvents();
    const auto path = folder / "events.json";
    File file(std::fopen(path.c_str(), "w"), &std::fclose);
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const double duration = project.info().duration;
    std::fprintf(file.get(), "{\"version\":1,\"duration\":%.17g,\"cursor\":[", duration);
    const char* separator = "";
    for (const auto& row : kept.cursor) {
        if (row.size() < 3) continue;
        std::fprintf(file.get(), "%s[%.17g,%.17g,%.17g]", separator, row[0], row[1], row[2]);
        separator = ",";
    }
    for (long long i = 0; i < extraCursorRows; ++i) {
        const double t = duration * static_cast<double>(i) / static_cast<double>(extraCursorRows);
        std::fprintf(file.get(), "%s[%.17g,%.17g,%.17g]", separator, t, 0.5 + 0.35 * std::sin(t * 0.45),
                     0.5 + 0.3 * std::cos(t * 0.6));
        separator = ",";
    }
    std::fputs("],\"clicks\":[", file.get());
    writeClicks(file.get());
    std::fputs("]}", file.get());
    if (std::fflush(file.get()) != 0) return 1;
    std::printf("events.json: %.1f MiB\n", static_cast<double>(std::filesystem::file_size(path)) / (1024.0 * 1024.0));
    return 0;
}

Result<Project> loadReel(const std::filesystem::path& folder) {
    auto project = Project::load(folder);
    if (!project) std::fprintf(stderr, "no reel in %s: %s\n", folder.c_str(), project.error().describe().c_str());
    return project;
}

int addClicks(const std::filesystem::path& folder, long long count) {
    const auto project = loadReel(folder);
    if (!project) return 1;
    const int tenths = std::max(1, static_cast<int>(project->info().duration * 10) - 10);
    return writeLog(
        folder, *project,
        [&](std::FILE* file) {
            for (long long i = 0; i < count; ++i) {
                const long long tenth = i * tenths / count;
                std::fprintf(file, "%s[%lld.%lld,%lld,%lld]", i == 0 ? "" : ",", tenth / 10, tenth % 10, i % 2,
                             (i / 2) % 2);
            }
        },
        0);
}

int growLog(const std::filesystem::path& folder, long long bytes) {
    const auto project = loadReel(folder);
    if (!project) return 1;
    // A full-precision row is about 61 bytes, and every tenth row also gives a click.
    const long long rows = bytes / 68;
    const double duration = project->info().duration;
    return writeLog(
        folder, *project,
        [&](std::FILE* file) {
            for (long long i = 0; i < rows / 10; ++i) {
                const double t = duration * static_cast<double>(i) / static_cast<double>(rows / 10);
                std::fprintf(file, "%s[%.17g,%.17g,%.17g]", i == 0 ? "" : ",", t, 0.5 + 0.35 * std::sin(t * 0.45),
                             0.5 + 0.3 * std::cos(t * 0.6));
            }
        },
        rows);
}

// Saves the reel whose zooms were just replaced and prints the file's size.
int saveZooms(Project& project, const std::filesystem::path& folder, long long zooms) {
    if (const Status saved = project.save(); !saved) {
        std::fprintf(stderr, "cannot save the reel: %s\n", saved.error().describe().c_str());
        return 1;
    }
    std::printf("project.json: %.1f MiB, %lld zooms\n",
                static_cast<double>(std::filesystem::file_size(folder / "project.json")) / (1024.0 * 1024.0), zooms);
    return 0;
}

int growProject(const std::filesystem::path& folder, long long bytes) {
    auto project = loadReel(folder);
    if (!project) return 1;
    const auto encoded = project->info().encodeFile();
    if (!encoded) return 1;
    // A zoom takes about 150 bytes of the pretty-printed file.
    const long long zooms = std::max(0LL, (bytes - static_cast<long long>(encoded->size())) / 150);
    const double duration = project->info().duration;
    ProjectSettings& settings = project->info().settings;
    settings.zooms.clear();
    for (long long i = 0; i < zooms; ++i) {
        ZoomSegment zoom;
        zoom.start = duration * static_cast<double>(i) / static_cast<double>(zooms);
        zoom.end = zoom.start + 0.5 * duration / static_cast<double>(zooms);
        settings.zooms.push_back(zoom);
    }
    return saveZooms(*project, folder, zooms);
}

int packZooms(const std::filesystem::path& folder, long long bytes) {
    auto project = loadReel(folder);
    if (!project) return 1;
    constexpr double kPackedZoomSeconds = 0.06;
    // A zoom takes about 150 bytes of the pretty-printed file.
    const long long zooms = std::max(0LL, bytes / 150);
    const double duration = project->info().duration;
    if (static_cast<double>(zooms) * kPackedZoomSeconds > duration) {
        std::fprintf(stderr, "the reel is %.0f s long; %lld zooms of %.2f s need %.0f s\n", duration, zooms,
                     kPackedZoomSeconds, static_cast<double>(zooms) * kPackedZoomSeconds);
        return 1;
    }
    ProjectSettings& settings = project->info().settings;
    settings.zooms.clear();
    for (long long i = 0; i < zooms; ++i) {
        ZoomSegment zoom;
        zoom.start = static_cast<double>(i) * kPackedZoomSeconds;
        zoom.end = static_cast<double>(i + 1) * kPackedZoomSeconds;
        zoom.scale = i % 2 == 0 ? 2.0 : 3.0;
        settings.zooms.push_back(zoom);
    }
    return saveZooms(*project, folder, zooms);
}

int loadEvents(const std::filesystem::path& folder) {
    const auto project = loadReel(folder);
    if (!project) return 1;
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    const RecordingEvents events = project->loadEvents();
    const double cpu = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("events: %zu pointer rows, %zu clicks read in %.2f s (%.2f s CPU)\n", events.cursor.size(),
                events.clicks.size(), seconds, cpu);
    return 0;
}

// The project record's text both ways, as a save and an open make it: the median of `runs`.
int codeProject(const std::filesystem::path& folder, int runs) {
    const auto project = loadReel(folder);
    if (!project) return 1;
    std::vector<double> encodes, decodes;
    std::size_t bytes = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = std::chrono::steady_clock::now();
        const auto text = project->info().encodeFile();
        encodes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!text) {
            std::fprintf(stderr, "encode failed: %s\n", text.error().describe().c_str());
            return 1;
        }
        bytes = text->size();
        start = std::chrono::steady_clock::now();
        const auto back = ProjectInfo::decodeFile(*text);
        decodes.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!back || *back != project->info()) {
            std::fprintf(stderr, "the record does not read back as written\n");
            return 1;
        }
    }
    std::sort(encodes.begin(), encodes.end());
    std::sort(decodes.begin(), decodes.end());
    std::printf("project record: %zu bytes, %zu zooms; encode %.0f ms, decode %.0f ms (median of %d)\n", bytes,
                project->info().settings.zooms.size(), encodes[encodes.size() / 2] * 1000,
                decodes[decodes.size() / 2] * 1000, runs);
    return 0;
}

enum class Zooms { keep, drop, frameClicks };

int exportReel(const std::filesystem::path& folder, const std::filesystem::path& out, int fps, int shortSide,
               Zooms zooms) {
    const auto project = loadReel(folder);
    if (!project) return 1;
    ExportOptions options;
    if (out.extension() == ".gif") {
        options.format = ExportFormat::gif;
        options.gifFPS = fps;
        options.gifWidth = shortSide;
    } else {
        options.fps = fps;
        options.shortSide = shortSide;
    }
    ProjectSettings settings = project->info().settings;
    if (zooms == Zooms::drop) settings.zooms.clear();
    if (zooms == Zooms::frameClicks) settings.followCursor = false;
    ExportCancel cancel;
    int frames = 0;
    const auto start = std::chrono::steady_clock::now();
    const Status done = Exporter::exportReel(
        *project, settings, options, out, std::nullopt, cancel, [&](const ExportFrame& frame) { frames = frame.total; },
        [](double) {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!done) {
        std::fprintf(stderr, "export failed: %s\n", done.error().describe().c_str());
        return 1;
    }
    std::printf("export: %s, %d frames in %.2f s (%.1f frames/s)\n", options.label().c_str(), frames, seconds,
                frames / seconds);
    return 0;
}

int printCanvas(const std::filesystem::path& folder, int shortSide) {
    const auto project = Project::load(folder);
    if (!project) {
        std::fprintf(stderr, "no reel in %s: %s\n", folder.c_str(), project.error().describe().c_str());
        return 1;
    }
    ExportOptions options;
    options.shortSide = shortSide;
    const QSize canvas =
        options.outputSize(project->info().settings, QSizeF(project->info().width, project->info().height));
    std::printf("%d %d\n", canvas.width(), canvas.height());
    return 0;
}

int printEncoder(int width, int height, int fps) {
    const MovieWriterSettings s = Mp4Writer::settingsFor(QSize(width, height), fps, SoundTrack::aac);
    std::printf("preset=%s bitrate=%lld keyint=%d audiobitrate=%d\n", s.encoderPreset.c_str(),
                static_cast<long long>(s.bitRate), s.maxKeyFrameInterval, s.soundBitRate);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make-reel" && argc == 3) return makeReel(argv[2]);
    if (command == "canvas" && argc == 4) return printCanvas(argv[2], std::atoi(argv[3]));
    if (command == "encoder" && argc == 5) {
        return printEncoder(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    }
    if (command == "export" && argc >= 4) {
        const bool gif = std::filesystem::path(argv[3]).extension() == ".gif";
        const int fps = argc > 4 ? std::atoi(argv[4]) : (gif ? 15 : 60);
        const int shortSide = argc > 5 ? std::atoi(argv[5]) : (gif ? 640 : 1080);
        const std::string zoomChoice = argc > 6 ? argv[6] : "";
        const Zooms zooms = zoomChoice == "no-zoom"        ? Zooms::drop
                            : zoomChoice == "frame-clicks" ? Zooms::frameClicks
                                                           : Zooms::keep;
        return exportReel(argv[2], argv[3], fps, shortSide, zooms);
    }
    if (command == "add-clicks" && argc == 4) return addClicks(argv[2], std::atoll(argv[3]));
    if (command == "grow-log" && argc == 4) return growLog(argv[2], std::atoll(argv[3]));
    if (command == "grow-project" && argc == 4) return growProject(argv[2], std::atoll(argv[3]));
    if (command == "pack-zooms" && argc == 4) return packZooms(argv[2], std::atoll(argv[3]));
    if (command == "load-events" && argc == 3) return loadEvents(argv[2]);
    if (command == "code-project" && argc >= 3) return codeProject(argv[2], argc > 3 ? std::atoi(argv[3]) : 5);
    std::fprintf(stderr,
                 "usage: %s make-reel <folder>\n"
                 "       %s canvas <folder> <side>\n"
                 "       %s encoder <width> <height> <fps>\n"
                 "       %s export <folder> <out.mp4|out.gif> [fps] [side] [no-zoom|frame-clicks]\n"
                 "       %s add-clicks <folder> <count>\n"
                 "       %s grow-log <folder> <bytes>\n"
                 "       %s grow-project <folder> <bytes>\n"
                 "       %s pack-zooms <folder> <bytes>\n"
                 "       %s load-events <folder>\n"
                 "       %s code-project <folder> [runs]\n",
                 argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0], argv[0]);
    return 2;
}
