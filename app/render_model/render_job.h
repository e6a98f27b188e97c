#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QObject>

#include "app/render_model/export_folder_check.h"
#include "app/render_model/render_state.h"
#include "core/export/export_cancel.h"
#include "core/export/export_options.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/rendered_movie.h"

namespace lumivid {

class RenderFeed;
class RenderRuns;

// One render started from the Render sheet, as its faces show it: the state, the share done
// (never going back within a run), the latest preview frame with its number, and the stop flag
// of the run under way. The export itself runs on a thread of RenderRuns, which holds the job
// until the export has ended, so a render goes on to its file when its sheet has gone.
//
// What the export's threads report is gathered and handed to the main thread at most
// `kUpdatesPerSecond` times a second: the sheet shows every change worth seeing without
// taking time from the export.
class RenderJob : public QObject, public std::enable_shared_from_this<RenderJob> {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    // Told on the main thread of a movie a render of the reel finished, with the name it got and
    // what the disk said of it once it was in place; true when an editor open on the reel took it
    // (to remember among the reel's movies and save with the reel).
    using Rendered = std::function<bool(const RenderedMovie&)>;

    struct Request {
        Project project;
        ProjectSettings settings;  // the edit as it stands, saved or not
        ExportOptions options;
        std::filesystem::path file;
        std::optional<QImage> wallpaper;  // the desktop picture, for a desktop backdrop
        // Told of each movie the render finished, also when the job's sheet is gone: the reel
        // remembers its movies (see MovieNames). When nobody takes it (the editor closed, or
        // none was given), the job writes it into the reel's project file itself, off the main
        // thread, and the render has ended once that is done.
        Rendered rendered = {};
    };

    static constexpr int kUpdatesPerSecond = 10;

    // A job whose renders run on `runs`, which outlives it.
    static std::shared_ptr<RenderJob> create(RenderRuns& runs);
    ~RenderJob() override;

    // Starts a render and returns at once. A file at the name asked for that this reel did not
    // render stays, also one put there while the render runs: the movie goes beside it under the
    // next free number ("Demo 2.mp4"), the name taken only once it is complete, and the done
    // state carries the name it got. Refused (false, nothing changes) while this job's
    // previous render has not ended yet, stopped or not: its flag must stay the one Stop sets.
    bool run(Request request);
    // Asks the render under way to stop; the export removes its unfinished file and the job
    // goes back to setup. Pressing again, or with nothing running, changes nothing.
    void stop();
    // A render of this job is under way (until its end has been told, also after a stop).
    bool isRendering() const { return rendering_; }

    const RenderState& state() const { return state_; }
    // The faces move the job between the states they show (back to setup, say).
    void setState(RenderState state);

    double progress() const { return progress_; }
    Clock::time_point started() const { return started_; }
    const QImage& frame() const { return frame_; }
    int frameIndex() const { return frameIndex_; }
    int frameTotal() const { return frameTotal_; }
    const ExportCancel& cancel() const { return *cancel_; }

    // For pictures of the running face without a render: the figures it shows.
    void showFigures(double progress, Clock::time_point started, QImage frame, int frameIndex, int frameTotal);

    // How the render's folder is found full; the file system's answer unless replaced.
    void setFreeBytes(ExportFolderCheck::FreeBytes freeBytes) { freeBytes_ = std::move(freeBytes); }

signals:
    void stateChanged();
    // progress, frame or the frame counters changed.
    void figuresChanged();

private:
    explicit RenderJob(RenderRuns& runs);

    // A hand-over from the threads of run number `run`, shown now or, when the last one was
    // shown only just now, a moment later.
    void take(int run);
    void takeNow();
    // `movie` is the record of `file` the run took once it was written (empty when it failed).
    void ended(int run, const Project& reel, const std::filesystem::path& file, const RenderedMovie& movie,
               const Status& outcome, const Rendered& rendered, const QString& note);
    void finished(int run, const std::filesystem::path& file, const Status& outcome, const QString& note);

    RenderRuns& runs_;
    RenderState state_;
    double progress_ = 0.0;
    Clock::time_point started_ = Clock::now();
    QImage frame_;
    int frameIndex_ = 0;
    int frameTotal_ = 0;
    std::shared_ptr<ExportCancel> cancel_ = std::make_shared<ExportCancel>();
    std::shared_ptr<RenderFeed> feed_;
    int runNumber_ = 0;
    bool rendering_ = false;
    // The movies this job's renders wrote, its own to replace in a later run, beside the reel's.
    std::vector<RenderedMovie> written_;
    Clock::time_point lastTaken_{};
    ExportFolderCheck::FreeBytes freeBytes_ = ExportFolderCheck::diskFreeBytes;
};

}  // namespace lumivid
