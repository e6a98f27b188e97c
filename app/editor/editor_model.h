#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_services.h"
#include "app/editor/playback_clock.h"
#include "app/editor/project_writer.h"
#include "app/editor/reel_edit.h"
#include "app/polish/clock.h"
#include "core/composition/reel_composition.h"
#include "core/composition/time_map.h"
#include "core/looks/look.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/recording_events.h"
#include "core/playback/player.h"
#include "core/render/frame_renderer.h"
#include "core/render/layer_cache.h"
#include "core/shots/shot.h"

namespace lumivid {

// The state of the one reel open in the editor: the reel and the settings being edited, the
// shots, the playable composition and its player, the undo history, the storyboard
// thumbnails and the Look previews. Every view of the editor observes it and changes the reel
// only through its operations. Main thread only.
//
// The reel changes through one value, settings(), held by the reel's edit (reel()): commands
// make one undo step each, a drag is a gesture that becomes one step as it ends. Whatever the
// change, the model saves 600 ms after the last one, and either rebuilds the composition (the
// timeline changed) or only gives the player a new look.
//
// The playhead lives in clock(), apart, so that its 60 Hz moves reach only the views that
// show it. Finished preview frames go out through frameReady().
//
// The owner calls close() once before dropping the model: it stops playback and the
// background work and writes the reel. Nothing that finishes later reaches a closed model.
class EditorModel : public QObject {
    Q_OBJECT

public:
    // The undo history's length; older steps are forgotten.
    static constexpr int kHistoryLimit = ReelEdit::kHistoryLimit;
    // Quiet time after the last change before the project file is written.
    static constexpr std::int64_t kSaveDelayMs = 600;
    // The preview's canvas has this many pixels on its longer side, whatever the recording's.
    static constexpr double kPreviewLongSide = 1600;

    EditorModel(Project project, EditorServices services, QObject* parent = nullptr);
    ~EditorModel() override;
    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    // --- Published state (each has its signal) -----------------------------------------------
    const Project& project() const { return project_; }
    const ProjectSettings& settings() const { return edit_.settings(); }
    // A source time inside the selected shot (its middle when chosen with select()).
    std::optional<double> selectedShotTime() const { return edit_.selectedShotTime(); }
    bool showExport() const { return showExport_; }
    // Why the reel cannot be played; none while it can.
    const std::optional<QString>& loadError() const { return loadError_; }
    // Storyboard thumbnails by quarter second of source time (key k is k × 0.25 s).
    const std::map<int, QImage>& thumbs() const { return thumbs_; }
    // Look previews by Look name.
    const std::map<std::string, QImage>& lookThumbs() const { return lookThumbs_; }
    bool canUndo() const { return edit_.canUndo(); }
    bool canRedo() const { return edit_.canRedo(); }
    // The reel's edit: settings, shots, history and the commands on them.
    ReelEdit& reel() { return edit_; }
    const ReelEdit& reel() const { return edit_; }

    // --- The rest of the state ---------------------------------------------------------------
    PlaybackClock& clock() { return clock_; }
    const PlaybackClock& clock() const { return clock_; }
    // The recording's pointer log: empty until eventsLoaded(), which comes with the first build.
    const RecordingEvents& events() const { return *events_; }
    bool eventsLoaded() const { return eventsLoaded_; }
    double duration() const { return duration_; }
    // Source to output time: the composition's own map once one is built.
    const TimeMap& map() const { return map_; }
    const std::vector<Shot>& shots() const { return edit_.shots(); }
    const std::optional<QImage>& wallpaper() const { return wallpaper_; }
    // The preview's canvas in pixels.
    QSize previewSize() const;
    // Width over height of the canvas the settings ask for.
    double canvasAspect() const;
    bool isClosed() const { return closed_; }

    // --- Playback ------------------------------------------------------------------------------
    // Moves the playhead to source time `seconds`, held to the recording (not a number: 0).
    void seek(double seconds);
    // Selects a shot (none clears the selection); with `seek`, the playhead goes just inside it.
    void select(const std::optional<Shot>& shot, bool seek);
    // Plays from the playhead, from the start when it stands at the end; or pauses.
    void togglePlay();
    // The frame-pull timer's work, 60 times a second: hands a new frame to the preview and
    // moves the playhead while playing.
    void pullFrame();
    void setShowExport(bool show);
    // Stops playback, the frame pull and the background work and writes the reel at once.
    // Once only; later calls do nothing.
    void close();

    // --- Editing -------------------------------------------------------------------------------
    using Change = ReelEdit::Change;
    // Applies `change` to a copy of the settings; a result that differs becomes the settings,
    // animated, as one undo step.
    void edit(const Change& change);
    void undo();
    void redo();
    // A drag: beginGesture(), update() at every position (shown at once, no step), then
    // commit() makes it one step, or cancel() puts everything back. See ReelEdit.
    void beginGesture(const QString& name);
    void update(const Change& change);
    void commit();
    void cancel();
    // Gesture positions of the storyboard's edges and the shot's zoom slider.
    double moveEdge(double from, double to);
    void slideZoom(double scale, const Shot& shot);
    // Hands the reel to the writer thread now. A failure is reported (saveFailed); the edits
    // stay and are written with the next change, or at close(), which waits for its write.
    void saveNow();
    // The reel as saved elsewhere (a new name): taken in, so that the next save keeps it. The
    // settings stay the ones being edited. Another reel's record is ignored.
    void takeProject(const Project& saved);

    // --- Shot commands -------------------------------------------------------------------------
    // The selected shot, else the shot under the playhead, else none.
    std::optional<Shot> targetShot() const;
    // A scale of 1.01 or less takes the shot's zoom away. Without a shot, targetShot().
    void setZoom(double scale, const std::optional<Shot>& shot = std::nullopt);
    void setSpeed(double rate, const std::optional<Shot>& shot = std::nullopt);
    // A wide shot to the default zoom, a zoom shot back to wide.
    void toggleZoom();
    // The next speed of 1, 2, 4 and 8, told in a toast.
    void cycleSpeed();
    // Cuts the shot with an Undo toast, or restores it when it is cut already.
    void cutShot(const std::optional<Shot>& shot = std::nullopt);
    void restoreShot(const Shot& shot);
    // The cut toast's Undo: the cut's own step when it is still the newest and nothing was
    // written since, else the shot restored by a step of its own.
    void undoCut(std::uint64_t step, const ProjectSettings& afterCut, const Shot& shot);
    void joinWithNext(const Shot& shot);
    // Splits the shot under the playhead; too near an edge it beeps and says so.
    void splitAtPlayhead();
    // Every zoom shot made again from the clicks.
    void autoShots();
    void applyLook(const Look& look);
    void clearTrim();
    void trimStartHere();
    void trimEndHere();
    void setAspect(AspectRatio aspect);
    // Moves the shot edge at `boundary` by `step` seconds.
    void nudgeBoundary(double boundary, double step);

    // --- Pictures ------------------------------------------------------------------------------
    // The thumbnail for source time `seconds`: its own key's, else the nearest key's; a null
    // picture while there is none.
    QImage thumb(double seconds) const;
    // The part of the recording a zoom shot shows, in fractions of the recorded frame from its
    // top-left corner; none for a shot that does not zoom.
    std::optional<QRectF> framing(const Shot& shot);
    // Asks for the Look previews of the playhead after `delaySeconds`, in place of any request
    // still waiting.
    void refreshLooks(double delaySeconds);

signals:
    void projectChanged();
    // Every write of the settings, equal or not: what controls bound to a field follow.
    void settingsChanged();
    // Finer news of a change, after settingsChanged(): the shot list is another; the trims,
    // cuts or speeds changed (a new composition follows); or the timeline stayed and what the
    // frames show changed (not for a split alone).
    void shotsChanged();
    void timelineChanged();
    void lookChanged();
    void selectedShotTimeChanged();
    void showExportChanged();
    void loadErrorChanged();
    void thumbsChanged();
    void lookThumbsChanged();
    void canUndoChanged();
    void canRedoChanged();
    // A new composition is in the player: what shows the timeline draws again.
    void compositionChanged();
    // The pointer log and the desktop picture are read (once, after the model is made).
    void eventsChanged();
    // A new preview frame for the screen that shows it.
    void frameReady(std::shared_ptr<const QImage> frame);
    // A command made a change or has something to say (EditorPresenter tells the user).
    void commandDone(const EditOutcome& outcome);
    // The reel could not be written: once while saves keep failing, and at the close.
    void saveFailed(const Error& error);

private:
    // What follows a write of settings that changed them.
    void followSettings(const ProjectSettings& old, bool newShots);
    // Runs a command of the reel's edit and reports what came of it.
    template <typename Command>
    void run(Command&& command);
    void setLoadError(std::optional<QString> error);
    void scheduleSave();
    void saveProject(bool closing);
    // A save's outcome, on the main thread.
    void savedAs(const Project& saved, const Status& status, bool closing);
    double defaultZoom() const;

    void rebuild();
    // What the first build reads besides the movies.
    struct Opening {
        std::shared_ptr<const RecordingEvents> events;
        std::optional<QImage> wallpaper;
    };
    void takeOpening(Opening opening);
    void startBuild(std::uint64_t serial);
    void compositionBuilt(std::uint64_t serial, Result<ReelComposition> built,
                          Result<std::shared_ptr<OpenedMovies>> movies);
    void refreshLook();
    void swapLook();
    std::shared_ptr<const FrameRenderer> renderer() const;
    void schedulePull();

    void requestThumbs();
    void pumpThumbs();
    void receiveThumbs(std::map<int, QImage> made);
    void renderLooks(std::uint64_t serial, const EditorPictures::LookPreviewRequest& request);
    void receiveLooks(std::uint64_t serial, std::map<std::string, QImage> previews);

    Clock& timers() const { return *services_.clock; }
    void cancelTimer(std::optional<Clock::TimerId>& timer);

    EditorServices services_;

    // Published.
    Project project_;
    ReelEdit edit_;
    bool showExport_ = false;
    std::optional<QString> loadError_;
    std::map<int, QImage> thumbs_;
    std::map<std::string, QImage> lookThumbs_;

    PlaybackClock clock_;
    std::shared_ptr<const RecordingEvents> events_;
    double duration_ = 0;
    TimeMap map_;
    std::unique_ptr<Player> player_;
    std::shared_ptr<const ReelComposition> composition_;
    std::optional<QImage> wallpaper_;
    bool eventsLoaded_ = false;
    // The preview's renderers, the Look previews' and the framing's share their drawn layers.
    std::shared_ptr<LayerCache> layers_ = std::make_shared<LayerCache>();

    std::optional<Clock::TimerId> pullTimer_;
    double nextPullMs_ = 0;
    std::optional<Clock::TimerId> saveTimer_;
    bool saveFailing_ = false;
    // Where the saves are written, off the main thread; none writes them in place (tests).
    std::optional<ProjectWriter> writer_;
    // A new look for the player, waiting for the end of this turn of the event loop.
    std::optional<Clock::TimerId> swapTimer_;
    // Numbers the composition builds: a build whose number is no longer the newest is dropped.
    std::uint64_t rebuildSerial_ = 0;
    // A build is on its way; a newer request waits for it (see rebuild()).
    bool buildRunning_ = false;
    // The newest build's number, for builds running off the main thread to see they are late.
    std::shared_ptr<std::atomic<std::uint64_t>> latestBuild_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    // Numbers the Look-preview requests likewise.
    std::uint64_t lookSerial_ = 0;
    std::optional<Clock::TimerId> lookTimer_;

    std::vector<int> thumbQueue_;
    std::set<int> thumbsInFlight_;
    bool thumbLoading_ = false;
    // Tells a running thumbnail batch that nobody wants it any more.
    std::shared_ptr<std::atomic<bool>> stopPictures_ = std::make_shared<std::atomic<bool>>(false);

    std::optional<std::pair<ProjectSettings, std::shared_ptr<const FrameRenderer>>> framing_;

    bool closed_ = false;
};

}  // namespace lumivid
