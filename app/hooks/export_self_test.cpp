#include "app/hooks/export_self_test.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QImage>
#include <QImageWriter>
#include <QMetaObject>
#include <QThreadPool>

#include "app/hooks/hook_report.h"
#include "app/hooks/report_text.h"
#include "app/log/app_log.h"
#include "core/common/log.h"
#include "core/common/thread_handover.h"
#include "core/composition/still.h"
#include "core/composition/time_map.h"
#include "core/export/exporter.h"
#include "core/media/movie_probe.h"
#include "core/media/movie_reader.h"
#include "core/render/frame_renderer.h"
#include "core/synthetic/synthetic.h"
#include "platform/desktop/desktop_picture.h"

namespace lumivid {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Export {
    const char* name;
    ExportOptions options;
};

ExportOptions optionsOf(ExportFormat format, int shortSide, int fps) {
    ExportOptions options;
    options.format = format;
    options.shortSide = shortSide;
    options.fps = fps;
    options.gifWidth = 640;
    options.gifFPS = 15;
    options.aspect = std::nullopt;
    options.fill = FillMode::fit;
    return options;
}

const std::array<Export, 3>& exports() {
    static const std::array<Export, 3> list{{
        {"demo-1080p60.mp4", optionsOf(ExportFormat::mp4, 1080, 60)},
        {"demo-720p30.mp4", optionsOf(ExportFormat::mp4, 720, 30)},
        {"demo.gif", optionsOf(ExportFormat::gif, 1080, 60)},
    }};
    return list;
}

// Source seconds to look at: before the first zoom, inside both zooms, around the cut and in
// the sped-up stretch's aftermath.
constexpr std::array<double, 7> kProbeTimes{1.0, 2.1, 3.0, 4.5, 8.6, 10.3, 11.5};
constexpr double kStillTime = 10.4;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string frameFileName(double sourceSeconds) {
    return "frame-src" + zeroPaddedDecimal(sourceSeconds, 4, 1) + ".png";
}

// ["1.0–7.1 @2.0x", "7.4–12.7 @2.0x"]
std::string zoomList(const std::vector<ZoomSegment>& zooms) {
    std::string text = "[";
    for (std::size_t i = 0; i < zooms.size(); ++i) {
        if (i > 0) text += ", ";
        const auto& z = zooms[i];
        text +=
            "\"" + fixedDecimal(z.start, 1) + "–" + fixedDecimal(z.end, 1) + " @" + fixedDecimal(z.scale, 1) + "x\"";
    }
    return text + "]";
}

enum class PngOutcome { written, nothingEncoded };

// Encoding that yields nothing is no failure of the export chain (the picture came through);
// a file that cannot be written is.
Result<PngOutcome> writePng(const QImage& image, const fs::path& path) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        // Movie frames and stills are opaque; an opaque PNG says so and is smaller.
        if (!writer.write(image.convertToFormat(QImage::Format_RGB32))) bytes.clear();
    }
    if (bytes.isEmpty()) return PngOutcome::nothingEncoded;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    out.close();
    if (!out) return Error{SelfTestCode::writeFailed, "Could not write " + path.string() + "."};
    return PngOutcome::written;
}

class SelfTestRun {
public:
    explicit SelfTestRun(fs::path root) : root_(std::move(root)) {}

    int perform() {
        if (auto done = steps(); !done) {
            report_.note("FAILED: " + debugDescription(done.error()));
        } else if (auto complete = everythingWritten(); !complete) {
            report_.note("FAILED: " + debugDescription(complete.error()));
        } else {
            report_.note("OK");
        }
        const fs::path reportFile = root_ / "report.txt";
        const auto written = report_.write(reportFile);
        if (!written) {
            // The report cannot carry this line; standard output and the status still can.
            HookReport::print("FAILED: " + debugDescription(Error{SelfTestCode::reportFailed,
                                                                  "Could not write " + reportFile.string() + ": " +
                                                                      written.error().message}));
            return 1;
        }
        return report_.failed() ? 1 : 0;
    }

private:
    Status steps() {
        const auto t0 = Clock::now();
        auto made = Synthetic::makeProject(root_ / "project", "Synthetic demo", Synthetic::Camera::with,
                                           std::chrono::system_clock::now());
        if (!made) return made.error();
        Project project = std::move(*made);

        ProjectSettings& settings = project.info().settings;
        settings.speeds = {SpeedSegment{Uuid::random(), 6.6, 7.9, 3.0}};
        settings.cuts = {CutSegment{Uuid::random(), 12.6, 13.2}};
        settings.trimEnd = 13.8;
        // The edited settings are in hand; a project file left at the old ones changes nothing here.
        (void)project.save();

        report_.note("synthetic project in " + plainDecimal(secondsSince(t0)) +
                     "s; zooms: " + zoomList(settings.zooms));
        const double duration = project.info().duration;
        const TimeMap map(settings, duration);
        report_.note("composition duration " + fixedDecimal(map.compDuration(), 2) + "s (source " +
                     fixedDecimal(duration, 2) + "s)");

        // Read once for all the exports: the desktop picture is read only for a backdrop that shows it.
        const std::optional<QImage> wallpaper = settings.background == BackgroundKind::wallpaper
                                                    ? FrameRenderer::loadWallpaper(currentDesktopPicture)
                                                    : std::nullopt;
        for (const Export& e : exports()) {
            const auto start = Clock::now();
            const fs::path target = root_ / e.name;
            const ExportCancel cancel;
            auto exported =
                Exporter::exportReel(project, settings, e.options, target, wallpaper, cancel, {}, [](double) {});
            if (!exported) return exported.error();
            std::error_code ignored;
            const auto bytes = fs::file_size(target, ignored);
            const auto kilobytes = ignored ? 0 : bytes / 1024;
            report_.note(std::string(e.name) + ": " + fixedDecimal(secondsSince(start), 1) + "s, " +
                         std::to_string(kilobytes) + " KB");
        }

        if (auto checked = inspectFirstMovie(project, settings, map); !checked) return checked;
        return renderStill(project, settings);
    }

    Status inspectFirstMovie(const Project& project, const ProjectSettings& settings, const TimeMap& map) {
        const fs::path movie = root_ / exports()[0].name;
        auto probe = probeMovie(movie);
        if (!probe) return probe.error();
        auto reader = MovieReader::open(movie);
        if (probe->hasVideo) {
            if (!reader) return reader.error();
            report_.note("mp4: " + std::to_string(probe->width) + "x" + std::to_string(probe->height) + " @ " +
                         plainDecimal(reader->frameRate()) + " fps, " + fixedDecimal(probe->durationSeconds, 2) + "s");
        }
        if (!reader) return reader.error();

        // One renderer for every probe: it sorts the reel's clicks and builds its pointer tracks.
        const FrameRenderer renderer(settings, project.sourceSize(), project.loadEvents(), std::nullopt, FillMode::fit);
        for (double t : kProbeTimes) {
            const double comp = map.composition(t);
            // Asked for in 1/600 s, the usual movie time scale, with no tolerance either side:
            // the frame on screen at that moment.
            const double asked = std::round(comp * 600) / 600;
            auto frame = reader->frameAt(asked, 0.0);
            if (!frame) return frame.error();
            auto png = writePng(frame->image, root_ / frameFileName(t));
            if (!png) return png.error();
            if (*png == PngOutcome::nothingEncoded) notMade_.push_back(frameFileName(t) + " (no PNG data)");

            const ZoomState zoom = renderer.zoom(t);
            report_.note("frame src " + fixedDecimal(t, 1) + "s → comp " + fixedDecimal(comp, 2) + "s: zoom " +
                         fixedDecimal(zoom.scale, 2) + "x at (" + fixedDecimal(zoom.center.x(), 2) + ", " +
                         fixedDecimal(zoom.center.y(), 2) + ")");
        }
        return success();
    }

    Status renderStill(const Project& project, const ProjectSettings& settings) {
        ProjectSettings vertical = settings;
        vertical.background = BackgroundKind::solid;
        vertical.cornerRadius = 36;
        vertical.aspect = AspectRatio::tall;
        vertical.camCorner = CamCorner::topLeft;
        vertical.camShape = CamShape::rounded;
        const auto still = Still::render(project, kStillTime, 1280, vertical, FillMode::fit, currentDesktopPicture);
        if (!still) {
            logError(lcApp(), "Rendering the self-test's still", still.error());
            notMade_.emplace_back("still-9x16.png (the still could not be rendered)");
            return success();
        }
        auto png = writePng(*still, root_ / "still-9x16.png");
        if (!png) return png.error();
        if (*png == PngOutcome::nothingEncoded) notMade_.emplace_back("still-9x16.png (no PNG data)");
        return success();
    }

    // The run went through, but a picture that could not be made leaves its file missing (or an
    // older run's file in its place): then the report must not say "OK".
    Status everythingWritten() const {
        std::vector<std::string> expected{"project/raw.mov", "project/camera.mov", "project/events.json",
                                          "project/project.json"};
        for (const Export& e : exports()) expected.emplace_back(e.name);
        for (double t : kProbeTimes) expected.push_back(frameFileName(t));
        expected.emplace_back("still-9x16.png");

        std::string missing;
        for (const auto& name : notMade_) missing += (missing.empty() ? "" : ", ") + name;
        for (const auto& name : expected) {
            std::error_code ignored;
            const bool named = std::any_of(notMade_.begin(), notMade_.end(),
                                           [&](const std::string& entry) { return entry.starts_with(name); });
            if (named || fs::is_regular_file(root_ / name, ignored)) continue;
            missing += (missing.empty() ? "" : ", ") + name;
        }
        if (missing.empty()) return success();
        return Error{SelfTestCode::missingOutput, "Not made by this run: " + missing + "."};
    }

    fs::path root_;
    HookReport report_;
    std::vector<std::string> notMade_;  // pictures this run could not make
};

}  // namespace

int ExportSelfTest::perform(const std::filesystem::path& root) { return SelfTestRun(root).perform(); }

void ExportSelfTest::run(const std::string& dir) {
    // An empty text is no folder: taking it as the current one would scatter the self-test's
    // files wherever the shell stands.
    if (dir.empty()) {
        HookReport::print("✗ LUMIVID_EXPORT_TEST is empty; set it to the folder for the self-test's files.");
        callOnMainThread([] { QCoreApplication::exit(1); });
        return;
    }
    // A relative folder is taken against the current folder, as a path typed in a shell would be.
    std::error_code ignored;
    const fs::path root = fs::absolute(fs::path(dir), ignored);
    startOnPool(*QThreadPool::globalInstance(), [root] {
        const int status = perform(root);
        callOnMainThread([status] { QCoreApplication::exit(status); });
    });
}

}  // namespace lumivid
