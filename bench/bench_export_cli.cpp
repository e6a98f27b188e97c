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
//   bench_export_cli export <folder> <out.mp4|out.gif> [fps] [side] [no-zoom]
//       exports the reel with its own settings, as the render sheet does (an MP4 at 60 fps
//       and 1080 on the short side by default; a GIF with fps and side as its frame rate and
//       long side), and prints the wall time and the frames written. With no-zoom the reel's
//       zooms are left out (the picture then moves only where the recording does).
//
// A program of its own rather than a Google Benchmark: the script measures it from outside
// with /usr/bin/time, which gives the peak memory as well.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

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

enum class Zooms { keep, drop };

int exportReel(const std::filesystem::path& folder, const std::filesystem::path& out, int fps, int shortSide,
               Zooms zooms) {
    const auto project = Project::load(folder);
    if (!project) {
        std::fprintf(stderr, "no reel in %s: %s\n", folder.c_str(), project.error().describe().c_str());
        return 1;
    }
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
        const Zooms zooms = argc > 6 && std::string(argv[6]) == "no-zoom" ? Zooms::drop : Zooms::keep;
        return exportReel(argv[2], argv[3], fps, shortSide, zooms);
    }
    std::fprintf(stderr,
                 "usage: %s make-reel <folder>\n"
                 "       %s canvas <folder> <side>\n"
                 "       %s encoder <width> <height> <fps>\n"
                 "       %s export <folder> <out.mp4|out.gif> [fps] [side] [no-zoom]\n",
                 argv[0], argv[0], argv[0], argv[0]);
    return 2;
}
