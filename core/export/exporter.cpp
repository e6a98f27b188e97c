#include "core/export/exporter.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/common/atomic_file.h"
#include "core/common/log.h"
#include "core/composition/reel_composition.h"
#include "core/composition/time_map.h"
#include "core/export/export_job.h"
#include "core/export/gif_writer.h"
#include "core/export/movie_names.h"
#include "core/export/mp4_writer.h"
#include "core/media/movie_limits.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

namespace {

// An output this short would be a frame or two of nothing.
constexpr double kShortestExportSeconds = 0.02;
constexpr int kPreviewLongSide = 640;
// The map's lengths are sums of floating-point pieces: 6 s may come out a hair above 6, which
// must not cost a whole extra frame.
constexpr double kFrameCountSlack = 1e-6;
// An MP4's encoder keeps every core busy by itself, and drawing a frame costs a small part of
// encoding it (a few milliseconds against the encoder's tens of core-milliseconds), so two
// drawing threads stay well ahead of it; each frame more in flight would only hold a decoded
// recording and a canvas in memory. A GIF's quantiser is the heavy stage and wants every core.
constexpr PipelineLimits kBesideTheEncoder{2, 4};

// The files of the reel an export reads, and the one it may rewrite.
std::vector<std::filesystem::path> reelFiles(const Project& project) {
    return {project.rawURL(), project.cameraURL(), project.eventsURL(), project.infoURL(), project.damagedURL()};
}

// Why a map came out (nearly) empty: the trims and cuts, or speed-ups so fast that what they
// keep plays in less than a frame.
std::string_view nothingLeftReason(const ProjectSettings& settings, double duration) {
    ProjectSettings unhurried = settings;
    unhurried.speeds.clear();
    if (TimeMap(unhurried, duration).compDuration() <= kShortestExportSeconds) return Exporter::Failure::kNothingLeft;
    return Exporter::Failure::kTooFast;
}

// `failure` as the user reads it: the hidden file the render wrote into is nobody's business, so
// wherever the writer named it, the message names the movie instead. The log keeps both.
Error namingTheMovie(Error failure, const std::filesystem::path& hidden, const std::filesystem::path& movie) {
    const auto swap = [&failure](const std::string& from, const std::string& to) {
        if (from.empty()) return;
        for (auto at = failure.message.find(from); at != std::string::npos; at = failure.message.find(from, at + to.size())) {
            failure.message.replace(at, from.size(), to);
        }
    };
    const std::string said = failure.message;
    swap(hidden.string(), movie.string());
    swap(hidden.filename().string(), movie.filename().string());
    if (failure.message != said) failure.cause = failure.cause.empty() ? said : said + "; " + failure.cause;
    return failure;
}

}  // namespace

Status Exporter::targetApart(const Project& project, const std::filesystem::path& to) {
    for (const auto& file : reelFiles(project)) {
        std::error_code ignored;
        // By identity, not by name: a link, "..", or a hard link all lead to the same file.
        if (!std::filesystem::equivalent(to, file, ignored)) continue;
        return Error{ErrorDomain::exporting, "The output “" + to.string() + "” is the reel’s own " +
                                                 file.filename().string() + "; choose another file for the movie."};
    }
    return success();
}

int Exporter::frameTotal(double durationSeconds, int fps) {
    const double frames = std::ceil(durationSeconds * fps - kFrameCountSlack);
    return std::max(1, static_cast<int>(std::min(frames, 2147483647.0)));
}

QImage Exporter::previewImage(const QImage& frame) {
    const int longer = std::max(frame.width(), frame.height());
    if (longer <= kPreviewLongSide) return frame.copy();
    const double scale = static_cast<double>(kPreviewLongSide) / longer;
    // The integral size of the scaled frame: every partly covered pixel counts.
    const QSize size(std::max(1, static_cast<int>(std::ceil(frame.width() * scale - 1e-9))),
                     std::max(1, static_cast<int>(std::ceil(frame.height() * scale - 1e-9))));
    return frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

Status Exporter::exportReel(const Project& project, const ProjectSettings& settings, const ExportOptions& options,
                            const std::filesystem::path& to, std::optional<QImage> wallpaper,
                            const ExportCancel& cancel, const ExportFrameCallback& onFrame,
                            const ExportProgressCallback& progress, std::string* note, Placing* placing) {
    if (note) note->clear();
    Status done =
        exportSteps(project, settings, options, to, std::move(wallpaper), cancel, onFrame, progress, note, placing);
    // A stop is the user's choice, not a fault worth a line.
    if (!done && !isCancellation(done.error())) logError(lcExport(), "Exporting " + to.string(), done.error());
    return done;
}

Status Exporter::exportSteps(const Project& project, const ProjectSettings& settings, const ExportOptions& options,
                             const std::filesystem::path& to, std::optional<QImage> wallpaper,
                             const ExportCancel& cancel, const ExportFrameCallback& onFrame,
                             const ExportProgressCallback& progress, std::string* note, Placing* placing) {
    ProjectSettings effective = settings;
    if (options.aspect) effective.aspect = *options.aspect;

    // Checked before anything is opened or written: the render must never replace one of the
    // files it reads (whatever name leads to it), nor start on a size no movie can have.
    if (auto apart = targetApart(project, to); !apart) return apart;
    const QSizeF sourceSize = project.sourceSize();
    if (!(sourceSize.width() > 0 && sourceSize.height() > 0 && sourceSize.width() <= kLargestMovieSide &&
          sourceSize.height() <= kLargestMovieSide)) {
        return Error{ErrorDomain::exporting, "The reel’s picture size (" + std::to_string(sourceSize.width()) + " × " +
                                                 std::to_string(sourceSize.height()) +
                                                 ") is not one a recording can have."};
    }

    // A camera that is not drawn is not opened either: nothing of it is decoded or read.
    Project drawn = project;
    if (!effective.showCamera) drawn.info().hasCamera = false;
    auto composition = ReelComposition::build(drawn, effective);
    if (!composition) return composition.error();
    if (composition->duration() <= kShortestExportSeconds) {
        return Failure::make(nothingLeftReason(effective, project.info().duration));
    }

    auto renderer = std::make_shared<const FrameRenderer>(effective, sourceSize, project.loadEvents(),
                                                          std::move(wallpaper), options.fill);
    const bool gif = options.format == ExportFormat::gif;
    // The file is rendered beside the target and renamed over it only when complete, so a stop
    // or a failure never costs the user an earlier render at the same place.
    const std::filesystem::path absolute = std::filesystem::absolute(to);
    std::error_code folderError;
    std::filesystem::create_directories(absolute.parent_path(), folderError);
    if (folderError) {
        return Error::fromLibrary(ErrorDomain::fileSystem, folderError.value(),
                                  "Couldn’t create the folder “" + absolute.parent_path().string() + "”.",
                                  folderError.message());
    }
    auto target = PendingFile::reserve(absolute, gif ? ".partial.gif" : ".partial.mp4");
    if (!target) {
        // The error names the hidden file it could not make; the user asked for the movie.
        const Error& failure = target.error();
        return Error::fromLibrary(failure.domain, failure.code,
                                  "Cannot write " + absolute.string() +
                                      (failure.cause.empty() ? std::string() : ": " + failure.cause),
                                  failure.describe());
    }

    // Callers pass 12 to 60; anything below one frame a second is taken as one.
    const int fps = std::max(options.frameRate(), 1);
    const ExportProgressCallback noProgress = [](double) {};
    const QSize canvas = options.outputSize(effective, sourceSize);
    // A frame in flight holds its drawn canvas, four bytes a pixel, and its decoded recording,
    // which stays in the decoder's 4:2:0 planes: a byte and a half a pixel.
    const std::size_t bytesPerFrame =
        4 * static_cast<std::size_t>(canvas.width()) * static_cast<std::size_t>(canvas.height()) +
        static_cast<std::size_t>(1.5 * std::max(sourceSize.width(), 1.0) * std::max(sourceSize.height(), 1.0));
    const PipelineLimits fitting = PipelineLimits::forFrames(bytesPerFrame);
    const PipelineLimits limits =
        gif ? fitting
            : PipelineLimits{std::min(kBesideTheEncoder.workers, fitting.workers),
                             std::min(kBesideTheEncoder.framesInFlight, fitting.framesInFlight)};
    PictureWatch watch;
    std::string soundNote;
    // An empty sound track has nothing to leave out of a GIF, which has no sound of its own.
    if (composition->soundTrackEmpty && !gif) soundNote = Failure::kSoundTrackEmpty;
    const ExportJob job{*composition,
                        renderer,
                        canvas,
                        fps,
                        frameTotal(composition->duration(), fps),
                        target->path(),
                        cancel,
                        onFrame,
                        progress ? progress : noProgress,
                        limits,
                        watch,
                        soundNote};
    Status written = gif ? GifWriter::write(job) : Mp4Writer::write(job);
    // A movie frozen where the recording is lost is not the user's movie: it goes like a
    // failed one, and an older file at the target stays.
    if (written) written = watch.verdict(project.info().name);
    const std::filesystem::path hidden = target->path();
    if (!written) {
        target->discard();
        return namingTheMovie(written.error(), hidden, absolute);
    }
    if (placing) {
        auto placed = MovieNames::place(*target, absolute, placing->ownMovies, placing->reelFolder);
        if (!placed) return namingTheMovie(placed.error(), hidden, absolute);
        placing->placed = *placed;
    } else if (auto committed = target->commit(); !committed) {
        return namingTheMovie(committed.error(), hidden, absolute);
    }
    if (note) {
        *note = watch.note();
        if (!soundNote.empty()) *note += (note->empty() ? "" : " ") + soundNote;
    }
    job.progress(1.0);
    return success();
}

}  // namespace lumivid
