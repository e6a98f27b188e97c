#include "app/editor/editor_model.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

#include "app/log/app_log.h"
#include "core/playback/preview_player.h"

// The model's creation, the live preview (building the composition, swapping its look, pulling
// frames), playback and closing. Editing and saving are in editor_editing.cpp, the shot
// commands in editor_commands.cpp, the thumbnails, Look previews and framing in
// editor_previews.cpp.

namespace lumivid {

namespace {

constexpr double kPullIntervalMs = 1000.0 / 60.0;
// Moves of the playhead smaller than this while playing are not told: the playhead would
// redraw for nothing.
constexpr double kPlayheadStepSeconds = 0.01;
// The playhead this near the end (in output seconds) counts as at the end.
constexpr double kEndSlackSeconds = 0.05;
// When the Look previews follow the playhead.
constexpr double kLooksAfterPauseSeconds = 0.3;
constexpr double kLooksAfterSeekSeconds = 0.35;

}  // namespace

EditorModel::EditorModel(Project project, EditorServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      project_(std::move(project)),
      edit_(project_.info().settings, project_.info().duration) {
    if (services_.clock == nullptr) services_.clock = &Clock::system();
    if (!services_.work) services_.work = EditorWork::pool();
    if (services_.saveOffMainThread) writer_.emplace();
    if (!services_.buildComposition) {
        services_.buildComposition = [once = std::make_shared<ReelSourcesOnce>()](
                                         const Project& reel, const ProjectSettings& settings) -> Result<ReelComposition> {
            const Result<ReelSources>& sources = once->get(reel);
            if (!sources) return sources.error();
            return ReelComposition::lay(*sources, settings);
        };
    }
    if (services_.makePlayer) player_ = services_.makePlayer();
    // No player given (a tool, a test of something else): a silent one that still draws.
    if (!player_) player_ = std::make_unique<PreviewPlayer>(PreviewPlayer::Options{});

    // The pointer log (up to a hundred megabytes) and the desktop picture are read with the
    // first build, off the main thread; the reel opens on an empty log meanwhile.
    events_ = std::make_shared<const RecordingEvents>();
    duration_ = project_.info().duration;
    map_ = edit_.map();
    connect(&edit_, &ReelEdit::written, this, &EditorModel::settingsChanged);
    connect(&edit_, &ReelEdit::changed, this, &EditorModel::followSettings);
    connect(&edit_, &ReelEdit::selectionChanged, this, &EditorModel::selectedShotTimeChanged);
    connect(&edit_, &ReelEdit::historyChanged, this, [this] {
        emit canUndoChanged();
        emit canRedoChanged();
    });

    rebuild();
    requestThumbs();

    nextPullMs_ = double(timers().nowMs());
    schedulePull();

    // Whenever playback stops, the Look previews follow the playhead; the reel opens paused,
    // which counts as a stop.
    connect(&clock_, &PlaybackClock::isPlayingChanged, this, [this](bool playing) {
        if (!playing) refreshLooks(kLooksAfterPauseSeconds);
    });
    refreshLooks(kLooksAfterPauseSeconds);
}

EditorModel::~EditorModel() {
    // The owner closes the model first; one dropped without it still writes its edits.
    close();
}

QSize EditorModel::previewSize() const {
    return FrameRenderer::outputSize(settings().aspect, project_.sourceSize(), LongSide{kPreviewLongSide});
}

double EditorModel::canvasAspect() const { return ratio(settings().aspect, project_.sourceSize()); }

void EditorModel::setShowExport(bool show) {
    if (show == showExport_) return;
    showExport_ = show;
    emit showExportChanged();
}

void EditorModel::setLoadError(std::optional<QString> error) {
    if (error == loadError_) return;
    loadError_ = std::move(error);
    emit loadErrorChanged();
}

void EditorModel::cancelTimer(std::optional<Clock::TimerId>& timer) {
    if (timer) timers().cancel(*timer);
    timer.reset();
}

// --- The live preview ------------------------------------------------------------------------

std::shared_ptr<const FrameRenderer> EditorModel::renderer() const {
    std::optional<QImage> wallpaper;
    if (settings().background == BackgroundKind::wallpaper) wallpaper = wallpaper_;
    return std::make_shared<const FrameRenderer>(settings(), project_.sourceSize(), *events_, std::move(wallpaper),
                                                 RenderOptions(FillMode::fit, layers_));
}

void EditorModel::rebuild() {
    // A newer build supersedes this one: its result, success or failure, is dropped, and one
    // that has not opened its movies yet does not open them.
    const std::uint64_t serial = ++rebuildSerial_;
    latestBuild_->store(serial);
    // One build at a time: a drag asks for a timeline at every step, and only the newest one
    // matters. What comes while one runs waits, and the last of it starts when that one ends.
    if (buildRunning_) return;
    startBuild(serial);
}

void EditorModel::startBuild(std::uint64_t serial) {
    buildRunning_ = true;
    // The movies are opened with the build, off the main thread, which never waits on a file;
    // a new timeline of the movies the player has open opens nothing.
    // The first build also reads what the reel opens with. The desktop picture is read whatever
    // the backdrop: a switch to the desktop backdrop then needs no disk read.
    std::optional<WallpaperProvider> readOpening;
    if (!eventsLoaded_) readOpening = services_.wallpaper;
    services_.work->start(
        EditorJob::composition,
        [build = services_.buildComposition, open = player_->movieOpener(), project = project_, settings = settings(),
         guard = QPointer<EditorModel>(this), latest = latestBuild_, serial,
         readOpening = std::move(readOpening)]() -> EditorWork::Delivery {
            std::shared_ptr<Opening> opening;
            if (readOpening) {
                opening = std::make_shared<Opening>(Opening{
                    std::make_shared<const RecordingEvents>(project.loadEvents()),
                    FrameRenderer::loadWallpaper(*readOpening)});
            }
            auto built = std::make_shared<Result<ReelComposition>>(build(project, settings));
            auto movies = std::make_shared<Result<std::shared_ptr<OpenedMovies>>>(std::shared_ptr<OpenedMovies>());
            if (*built && open && latest->load() == serial) *movies = open(**built, project.sourceSize());
            return [guard, serial, built, movies, opening] {
                if (!guard) return;
                if (opening) guard->takeOpening(std::move(*opening));
                guard->compositionBuilt(serial, std::move(*built), std::move(*movies));
            };
        });
}

void EditorModel::takeOpening(Opening opening) {
    if (closed_ || eventsLoaded_) return;
    events_ = std::move(opening.events);
    wallpaper_ = std::move(opening.wallpaper);
    eventsLoaded_ = true;
    // Framing follows the pointer: worked out again with the log.
    framing_.reset();
    emit eventsChanged();
    if (!clock_.isPlaying()) refreshLooks(kLooksAfterPauseSeconds);
}

void EditorModel::compositionBuilt(std::uint64_t serial, Result<ReelComposition> built,
                                   Result<std::shared_ptr<OpenedMovies>> movies) {
    buildRunning_ = false;
    if (closed_) return;
    if (serial != rebuildSerial_) {
        startBuild(rebuildSerial_);
        return;
    }
    if (!built) {
        qCWarning(editorLog).noquote() << "The reel" << QString::fromStdString(project_.folder().string())
                                       << "cannot be played:" << QString::fromStdString(built.error().describe());
        setLoadError(QString::fromStdString(built.error().message));
        return;
    }
    auto composition = std::make_shared<const ReelComposition>(std::move(*built));
    const Status replaced =
        movies ? player_->replace(composition, renderer(), previewSize(), std::move(*movies)) : Status(movies.error());
    if (!replaced) {
        qCWarning(editorLog).noquote() << "The player could not open the reel"
                                       << QString::fromStdString(project_.folder().string()) << ":"
                                       << QString::fromStdString(replaced.error().describe());
        setLoadError(QString::fromStdString(replaced.error().message));
        return;
    }
    composition_ = std::move(composition);
    map_ = composition_->map;
    setLoadError(std::nullopt);
    // The playhead keeps its place in the recording across the new timeline.
    seek(clock_.time());
    // A new composition stops the player; the reel plays on where it was playing.
    if (clock_.isPlaying()) player_->play();
    emit compositionChanged();
}

void EditorModel::refreshLook() {
    // However many looks come in one turn of the event loop, the player gets one new renderer,
    // made from the settings as they are by then.
    if (swapTimer_) return;
    swapTimer_ = timers().schedule(0, [this] {
        swapTimer_.reset();
        swapLook();
    });
}

void EditorModel::swapLook() {
    if (closed_ || !composition_ || !player_->hasItem()) return;
    // A paused player draws the frame on screen again with the new look by itself.
    player_->setRenderer(renderer(), previewSize());
}

void EditorModel::schedulePull() {
    // On a steady beat of 60 a second, not 1/60 s after each pull ends, which would fall
    // behind the frames by the time each pull takes.
    const auto now = double(timers().nowMs());
    nextPullMs_ += kPullIntervalMs;
    if (nextPullMs_ < now) nextPullMs_ = now + kPullIntervalMs;
    pullTimer_ = timers().schedule(std::llround(nextPullMs_ - now), [this] {
        pullTimer_.reset();
        pullFrame();
        if (!closed_) schedulePull();
    });
}

void EditorModel::pullFrame() {
    if (closed_) return;
    if (std::optional<PlayerFrame> frame = player_->frameForNow(); frame && frame->image) {
        emit frameReady(frame->image);
    }
    if (!clock_.isPlaying()) return;
    const double output = player_->currentTime();
    const double source = map_.source(output);
    if (std::abs(source - clock_.time()) > kPlayheadStepSeconds) clock_.setTime(source, output);
    // The player stops by itself at the end of the reel; the playhead stays there.
    if (!player_->isPlaying()) clock_.setPlaying(false);
}

// --- Playback --------------------------------------------------------------------------------

void EditorModel::seek(double seconds) {
    if (closed_) return;
    const double target = std::isnan(seconds) ? 0.0 : std::max(0.0, std::min(seconds, duration_));
    const double output = map_.composition(target);
    clock_.setTime(target, output);
    player_->seek(output);
    if (!clock_.isPlaying()) refreshLooks(kLooksAfterSeekSeconds);
}

void EditorModel::select(const std::optional<Shot>& shot, bool seekToShot) {
    edit_.select(shot ? std::optional<double>(shot->mid()) : std::nullopt);
    // Just inside the shot, so the frame shown is the shot's own.
    if (shot && seekToShot) seek(shot->start + std::min(shot->sourceDuration() * 0.25, 0.05));
}

void EditorModel::togglePlay() {
    if (closed_) return;
    if (clock_.isPlaying()) {
        player_->pause();
        clock_.setPlaying(false);
        return;
    }
    if (map_.composition(clock_.time()) >= map_.compDuration() - kEndSlackSeconds) {
        seek(map_.pieces().empty() ? 0.0 : map_.pieces().front().src0);
    }
    player_->play();
    clock_.setPlaying(true);
}

void EditorModel::close() {
    if (closed_) return;
    // The views still showing the reel read the clock: a closed reel is not playing. First,
    // as the stop asks for Look previews, whose timer is cancelled below with the others.
    clock_.setPlaying(false);
    cancelTimer(pullTimer_);
    cancelTimer(swapTimer_);
    cancelTimer(lookTimer_);
    // Work still running finds itself superseded, and the thumbnails stop at their next key.
    latestBuild_->store(++rebuildSerial_);
    ++lookSerial_;
    stopPictures_->store(true);
    player_->pause();
    saveProject(/*closing=*/true);
    closed_ = true;
}

}  // namespace lumivid
