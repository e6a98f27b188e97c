#include "app/editor/preview_session.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

#include "app/log/app_log.h"
#include "core/playback/preview_player.h"

namespace lumivid {

namespace {

constexpr double kPullIntervalMs = 1000.0 / 60.0;
// Moves of the playhead smaller than this while playing are not told: the playhead would
// redraw for nothing.
constexpr double kPlayheadStepSeconds = 0.01;
// The playhead this near the end (in output seconds) counts as at the end.
constexpr double kEndSlackSeconds = 0.05;

}  // namespace

PreviewSession::PreviewSession(const Project& project, const ReelEdit& edit, const EditorServices& services,
                               QObject* parent)
    : QObject(parent), project_(project), edit_(edit), services_(services) {
    if (services_.makePlayer) player_ = services_.makePlayer();
    // No player given (a tool, a test of something else): a silent one that still draws.
    if (!player_) player_ = std::make_unique<PreviewPlayer>(PreviewPlayer::Options{});
    // The pointer log (up to a hundred megabytes) and the desktop picture are read with the
    // first build, off the main thread; the reel opens on an empty log meanwhile.
    events_ = std::make_shared<const RecordingEvents>();
    map_ = edit_.map();

    rebuild();
    nextPullMs_ = double(timers().nowMs());
    schedulePull();
}

PreviewSession::~PreviewSession() { close(); }

QSize PreviewSession::previewSize() const {
    return FrameRenderer::outputSize(settings().aspect, project_.sourceSize(), LongSide{kPreviewLongSide});
}

void PreviewSession::setLoadError(std::optional<QString> error) {
    if (error == loadError_) return;
    loadError_ = std::move(error);
    emit loadErrorChanged();
}

void PreviewSession::cancelTimer(std::optional<Clock::TimerId>& timer) {
    if (timer) timers().cancel(*timer);
    timer.reset();
}

std::function<std::shared_ptr<const FrameRenderer>(const std::shared_ptr<const RecordingEvents>&,
                                                   const std::optional<QImage>&)>
PreviewSession::rendererMaker() const {
    return [settings = settings(), size = project_.sourceSize(), layers = layers_](
               const std::shared_ptr<const RecordingEvents>& events, const std::optional<QImage>& desktop) {
        std::optional<QImage> wallpaper;
        if (settings.background == BackgroundKind::wallpaper) wallpaper = desktop;
        return std::make_shared<const FrameRenderer>(settings, size, events ? *events : RecordingEvents::empty(),
                                                     std::move(wallpaper), RenderOptions(FillMode::fit, layers));
    };
}

bool PreviewSession::isFresh(const std::shared_ptr<const FrameRenderer>& made) const {
    return made && made->settings() == settings();
}

// --- Compositions ----------------------------------------------------------------------------

void PreviewSession::followTimeline() {
    if (!closed_) rebuild();
}

void PreviewSession::rebuild() {
    // A newer build supersedes this one: its result, success or failure, is dropped, and one
    // that has not opened its movies yet does not open them.
    const std::uint64_t serial = ++rebuildSerial_;
    latestBuild_->store(serial);
    // One build at a time: a drag asks for a timeline at every step, and only the newest one
    // matters. What comes while one runs waits, and the last of it starts when that one ends.
    if (buildRunning_) return;
    startBuild(serial);
}

void PreviewSession::startBuild(std::uint64_t serial) {
    buildRunning_ = true;
    // The movies are opened with the build, off the main thread, which never waits on a file;
    // a new timeline of the movies the player has open opens nothing.
    // The first build also reads what the reel opens with. The desktop picture is read whatever
    // the backdrop: a switch to the desktop backdrop then needs no disk read.
    std::optional<WallpaperProvider> readOpening;
    if (!eventsLoaded_) readOpening = services_.wallpaper;
    // A reel without a camera has no camera movie to look for.
    std::function<bool(const Project&)> lookForCamera;
    if (!eventsLoaded_ && project_.info().hasCamera) lookForCamera = services_.cameraMovieThere;
    services_.work->start(
        EditorJob::composition,
        [build = services_.buildComposition, open = player_->movieOpener(), project = project_, settings = settings(),
         guard = QPointer<PreviewSession>(this), latest = latestBuild_, serial, readOpening = std::move(readOpening),
         lookForCamera = std::move(lookForCamera), makeRenderer = rendererMaker(), events = events_, wallpaper = wallpaper_]() -> EditorWork::Delivery {
            std::shared_ptr<Opening> opening;
            if (readOpening) {
                Project::EventsRead read = project.readEvents();
                opening = std::make_shared<Opening>(
                    Opening{std::make_shared<const RecordingEvents>(std::move(read.events)), std::move(read.notUsed),
                            FrameRenderer::loadWallpaper(*readOpening), !lookForCamera || lookForCamera(project)});
            }
            auto built = std::make_shared<Result<ReelComposition>>(build(project, settings));
            auto movies = std::make_shared<Result<std::shared_ptr<OpenedMovies>>>(std::shared_ptr<OpenedMovies>());
            std::shared_ptr<const FrameRenderer> made;
            if (*built && latest->load() == serial) {
                if (open) *movies = open(**built, project.sourceSize());
                // The renderer too: with the pointer log, it smooths the pointer's whole path.
                made = opening ? makeRenderer(opening->events, opening->wallpaper) : makeRenderer(events, wallpaper);
            }
            return [guard, serial, built, movies, opening, made] {
                if (!guard) return;
                if (opening) guard->takeOpening(std::move(*opening));
                guard->compositionBuilt(serial, std::move(*built), std::move(*movies), made);
            };
        });
}

void PreviewSession::takeOpening(Opening opening) {
    if (closed_ || eventsLoaded_) return;
    events_ = std::move(opening.events);
    eventsNotUsed_ = std::move(opening.eventsNotUsed);
    wallpaper_ = std::move(opening.wallpaper);
    cameraMovieThere_ = opening.cameraMovieThere;
    eventsLoaded_ = true;
    emit eventsChanged();
}

void PreviewSession::compositionBuilt(std::uint64_t serial, Result<ReelComposition> built,
                                      Result<std::shared_ptr<OpenedMovies>> movies,
                                      std::shared_ptr<const FrameRenderer> made) {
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
    // A look made since the build began is newer than the build's own.
    if (!isFresh(made) && isFresh(renderer_)) made = renderer_;
    if (!made) {
        startBuild(rebuildSerial_);
        return;
    }
    const QSize size = FrameRenderer::outputSize(made->settings().aspect, project_.sourceSize(),
                                                 LongSide{kPreviewLongSide});
    const Status replaced =
        movies ? player_->replace(composition, made, size, std::move(*movies)) : Status(movies.error());
    if (!replaced) {
        qCWarning(editorLog).noquote() << "The player could not open the reel"
                                       << QString::fromStdString(project_.folder().string()) << ":"
                                       << QString::fromStdString(replaced.error().describe());
        setLoadError(QString::fromStdString(replaced.error().message));
        return;
    }
    composition_ = std::move(composition);
    map_ = composition_->map;
    takeRenderer(made);
    setLoadError(std::nullopt);
    // The playhead keeps its place in the recording across the new timeline.
    seek(clock_.time());
    // A new composition stops the player; the reel plays on where it was playing.
    if (clock_.isPlaying()) player_->play();
    emit compositionChanged();
    // The look changed while the build ran: its renderer follows.
    if (!isFresh(renderer_)) followLook();
}

// --- Looks -----------------------------------------------------------------------------------

void PreviewSession::followLook() {
    // However many looks come in one turn of the event loop, one renderer is made, from the
    // settings as they are by then.
    if (closed_ || swapTimer_) return;
    swapTimer_ = timers().schedule(0, [this] {
        swapTimer_.reset();
        ++lookSerial_;
        // One at a time: a drag of the smoothing asks at every step, and only the newest
        // matters. What comes while one is made waits for it.
        if (!lookRunning_) startLook();
    });
}

void PreviewSession::startLook() {
    // Before the first composition the build brings the renderer with it.
    if (closed_ || !composition_) return;
    lookRunning_ = true;
    services_.work->start(EditorJob::look,
                          [make = rendererMaker(), events = events_, wallpaper = wallpaper_,
                           guard = QPointer<PreviewSession>(this), serial = lookSerial_]() -> EditorWork::Delivery {
                              std::shared_ptr<const FrameRenderer> made = make(events, wallpaper);
                              return [guard, serial, made] {
                                  if (guard) guard->lookMade(serial, made);
                              };
                          });
}

void PreviewSession::lookMade(std::uint64_t serial, std::shared_ptr<const FrameRenderer> made) {
    lookRunning_ = false;
    if (closed_) return;
    if (serial != lookSerial_) {
        startLook();
        return;
    }
    if (!composition_ || !player_->hasItem()) return;
    // A paused player draws the frame on screen again with the new look by itself.
    player_->setRenderer(made, FrameRenderer::outputSize(made->settings().aspect, project_.sourceSize(),
                                                         LongSide{kPreviewLongSide}));
    takeRenderer(std::move(made));
}

void PreviewSession::takeRenderer(std::shared_ptr<const FrameRenderer> made) {
    if (made == renderer_) return;
    renderer_ = std::move(made);
    emit rendererChanged();
}

// --- Frames and the playhead -----------------------------------------------------------------

void PreviewSession::schedulePull() {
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

void PreviewSession::pullFrame() {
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

void PreviewSession::seek(double seconds) {
    if (closed_) return;
    const double target = std::isnan(seconds) ? 0.0 : std::max(0.0, std::min(seconds, edit_.duration()));
    const double output = map_.composition(target);
    clock_.setTime(target, output);
    player_->seek(output);
    emit sought();
}

void PreviewSession::togglePlay() {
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

void PreviewSession::close() {
    if (closed_) return;
    // The views still showing the reel read the clock: a closed reel is not playing.
    clock_.setPlaying(false);
    closed_ = true;
    cancelTimer(pullTimer_);
    cancelTimer(swapTimer_);
    // A build still running finds itself superseded and opens no movies.
    latestBuild_->store(++rebuildSerial_);
    player_->pause();
}

}  // namespace lumivid
