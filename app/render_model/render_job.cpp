#include "app/render_model/render_job.h"

#include <algorithm>
#include <utility>

#include <QThreadPool>
#include <QTimer>

#include "app/render_model/render_feed.h"
#include "app/render_model/render_runs.h"
#include "core/common/log.h"
#include "core/common/thread_handover.h"
#include "core/composition/time_map.h"
#include "core/export/exporter.h"
#include "core/export/movie_names.h"

namespace lumivid {

namespace {

// The exporter refuses outputs this short before it touches the disk; the folder is checked
// only for a render that will write.
constexpr double kShortestOutputSeconds = 0.02;

}  // namespace

std::shared_ptr<RenderJob> RenderJob::create(RenderRuns& runs) {
    return std::shared_ptr<RenderJob>(new RenderJob(runs));
}

RenderJob::RenderJob(RenderRuns& runs) : runs_(runs) {}

RenderJob::~RenderJob() = default;

bool RenderJob::run(Request request) {
    if (rendering_) return false;
    std::vector<RenderedMovie> own = request.project.info().renderedMovies;
    own.insert(own.end(), written_.begin(), written_.end());
    // The movie takes its name only once complete, by the same rule, from the name asked for:
    // a render that finished first, or a file put there meanwhile, sends it on to the next
    // free number.
    Exporter::Placing placing{own, request.project.folder(), {}};
    const std::filesystem::path asked = request.file;
    // One of the reel's own files is refused by the export as it was asked, never gone beside.
    if (Exporter::targetApart(request.project, request.file)) {
        request.file = MovieNames::unclaimed(request.file, own, request.project.folder(), MovieNames::exists);
    }
    // Two renders into one file would each replace it with their own at the end, and the one
    // that finished first would be lost without a word.
    if (runs_.isWriting(request.file)) {
        setState(RenderState::failed(
            tr("Another render is writing “%1” right now. Wait for it to finish, or choose another name.")
                .arg(QString::fromStdString(request.file.filename().string()))));
        return false;
    }
    cancel_ = std::make_shared<ExportCancel>();
    // Runs are told apart by number: a hand-over of an earlier run is not this run's.
    const int number = ++runNumber_;
    auto feed = std::make_shared<RenderFeed>([job = weak_from_this(), number] {
        callOnMainThread([job, number] {
            if (auto owner = job.lock()) owner->take(number);
        });
    });
    feed_ = feed;
    rendering_ = true;
    progress_ = 0.0;
    frame_ = QImage();
    frameIndex_ = 0;
    frameTotal_ = 0;
    started_ = Clock::now();
    lastTaken_ = {};
    state_ = RenderState::running();
    emit figuresChanged();
    emit stateChanged();

    const std::filesystem::path file = request.file;
    const Project reel = request.project;
    auto rendered = std::move(request.rendered);
    // Written by the work on its thread, read once its end is told on the main thread.
    auto note = std::make_shared<std::string>();
    auto movie = std::make_shared<RenderedMovie>();
    auto placed = std::make_shared<std::filesystem::path>();
    auto work = [request = std::move(request), cancel = cancel_, feed, freeBytes = freeBytes_, note, movie, placed,
                 asked, placing = std::move(placing)]() mutable -> Status {
        const std::filesystem::path folder = request.file.parent_path();
        const double output = TimeMap(request.settings, request.project.info().duration).compDuration();
        if (output > kShortestOutputSeconds || folder.is_relative()) {
            if (auto usable = ExportFolderCheck::check(folder, freeBytes); !usable) {
                logError(lcExport(), "Exporting " + request.file.string(), usable.error());
                return usable;
            }
        }
        const auto onFrame = [&feed](const ExportFrame& frame) { feed->offerFrame(frame); };
        const auto onProgress = [&feed](double fraction) { feed->offerProgress(fraction); };
        Status done = Exporter::exportReel(request.project, request.settings, request.options, asked,
                                           request.wallpaper, *cancel, onFrame, onProgress, note.get(), &placing);
        // Taken while the movie is the one just written, so the reel can tell it from any file
        // that takes its name or place later.
        if (done) {
            *placed = placing.placed;
            *movie = MovieNames::record(placing.placed, request.project.folder());
        }
        if (done || isCancellation(done.error())) return done;
        return ExportFolderCheck::explain(done.error(), folder, freeBytes);
    };
    // The runs hold the job until the end is told: a sheet that goes does not end its render.
    runs_.start(file, shared_from_this(), cancel_, std::move(work),
                [this, reel, file, number, rendered = std::move(rendered), note, movie, placed](const Status& outcome) {
                    ended(number, reel, placed->empty() ? file : *placed, *movie, outcome, rendered,
                          QString::fromStdString(*note));
                });
    return true;
}

void RenderJob::stop() {
    if (rendering_) cancel_->cancel();
}

void RenderJob::setState(RenderState state) {
    if (state_ == state) return;
    state_ = std::move(state);
    emit stateChanged();
}

void RenderJob::showFigures(double progress, Clock::time_point started, QImage frame, int frameIndex, int frameTotal) {
    progress_ = progress;
    started_ = started;
    frame_ = std::move(frame);
    frameIndex_ = frameIndex;
    frameTotal_ = frameTotal;
    emit figuresChanged();
}

void RenderJob::take(int run) {
    // A hand-over of a run before this one never moves this run's figures.
    if (run != runNumber_) return;
    const auto now = Clock::now();
    const auto spacing = std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) / kUpdatesPerSecond;
    if (lastTaken_ != Clock::time_point{} && now - lastTaken_ < spacing) {
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(lastTaken_ + spacing - now);
        QTimer::singleShot(wait, this, [this, run] { take(run); });
        return;
    }
    lastTaken_ = now;
    takeNow();
}

void RenderJob::takeNow() {
    RenderFeed::Figures figures = feed_->take();
    progress_ = std::max(progress_, figures.progress);
    // A frame with the same number as the one shown replaces it; an older one never does.
    if (!figures.frame.image.isNull() && figures.frame.index >= frameIndex_) {
        frame_ = std::move(figures.frame.image);
        frameIndex_ = figures.frame.index;
        frameTotal_ = figures.frame.total;
    }
    emit figuresChanged();
}

void RenderJob::ended(int run, const Project& reel, const std::filesystem::path& file, const RenderedMovie& movie,
                      const Status& outcome, const Rendered& rendered, const QString& note) {
    if (!outcome) {
        finished(run, file, outcome, note);
        return;
    }
    MovieNames::remember(written_, movie);
    if (rendered && rendered(movie)) {
        finished(run, file, outcome, note);
        return;
    }
    // No editor holds the reel open to remember the movie and save it: the reel's file takes
    // it here, or the next render of the reel would leave this movie as another reel's and go
    // beside it. Its other keys stay as whoever wrote them last left them.
    startOnPool(*QThreadPool::globalInstance(), [job = weak_from_this(), reel, movie, file, run, note] {
        if (const Status remembered = MovieNames::rememberInReel(reel, movie); !remembered) {
            logError(lcExport(), "Remembering " + file.string() + " among the movies of " + reel.folder().string(),
                     remembered.error());
        }
        callOnMainThread([job, file, run, note] {
            if (auto owner = job.lock()) owner->finished(run, file, success(), note);
        });
    });
}

void RenderJob::finished(int run, const std::filesystem::path& file, const Status& outcome, const QString& note) {
    rendering_ = false;
    // What the run said last (the complete file's 1.0) is shown whatever the pace of updates.
    if (run == runNumber_) takeNow();
    if (outcome) {
        setState(RenderState::done(file, note));
    } else if (isCancellation(outcome.error())) {
        setState(RenderState::setup());
    } else {
        setState(RenderState::failedBy(outcome.error()));
    }
}

}  // namespace lumivid
