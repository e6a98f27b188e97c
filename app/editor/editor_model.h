#pragma once

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/editor/editor_picture_set.h"
#include "app/editor/editor_services.h"
#include "app/editor/playback_clock.h"
#include "app/editor/preview_session.h"
#include "app/editor/reel_edit.h"
#include "app/editor/reel_saver.h"
#include "app/polish/clock.h"
#include "core/composition/time_map.h"
#include "core/looks/look.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/recording_events.h"
#include "core/model/rendered_movie.h"
#include "core/shots/shot.h"

namespace lumivid {

// The one reel open in the editor, as its views see it: the reel's edit (settings, shots,
// history and commands; reel()), its live preview (player, playhead and frames; preview()) and
// its pictures (thumbnails, Look previews, framing; pictures()), put together with the autosave
// (saver()). Every view of the editor observes it and changes the reel only through its
// operations. A view hears of a part's state from that part's own signals (ReelEdit::written,
// PreviewSession::compositionChanged, EditorPictureSet::thumbsChanged, ReelSaver::saveFailed,
// ...); the model's signals are the news it makes of them itself. Main thread only.
//
// The reel changes through one value, settings(), held by the reel's edit: commands make one
// undo step each, a drag is a gesture that becomes one step as it ends. Whatever the change,
// the model saves 600 ms after the last one, and tells the preview whether the timeline or only
// the look changed. Steps of the history move the views with the motion of the user's choice;
// that is decided here, where a view's call becomes a change, since the views animate whatever
// changes while a motion is open.
//
// The owner calls close() once before dropping the model: it stops playback and the
// background work and writes the reel. Nothing that finishes later reaches a closed model.
class EditorModel : public QObject {
    Q_OBJECT

public:
    // The undo history's length; older steps are forgotten.
    static constexpr int kHistoryLimit = ReelEdit::kHistoryLimit;
    // Quiet time after the last change before the project file is written.
    static constexpr std::int64_t kSaveDelayMs = ReelSaver::kSaveDelayMs;
    // The preview's canvas has this many pixels on its longer side, whatever the recording's.
    static constexpr double kPreviewLongSide = PreviewSession::kPreviewLongSide;

    EditorModel(Project project, EditorServices services, QObject* parent = nullptr);
    ~EditorModel() override;
    EditorModel(const EditorModel&) = delete;
    EditorModel& operator=(const EditorModel&) = delete;

    // --- Published state (each has its signal, the model's or its part's) ----------------------
    // The project's record: ReelSaver::projectChanged.
    const Project& project() const { return project_; }
    // ReelEdit::written.
    const ProjectSettings& settings() const { return edit_.settings(); }
    // The selected shot as it is now, found by its key (Shot::key), which it keeps through
    // every edit that leaves it on the storyboard; none without a selection.
    // ReelEdit::selectionChanged, as is selectedShotTime().
    std::optional<Shot> selectedShot() const { return edit_.selectedShot(); }
    // A source time inside the selected shot: its middle.
    std::optional<double> selectedShotTime() const { return edit_.selectedShotTime(); }
    bool showExport() const { return showExport_; }
    // Why the reel cannot be played; none while it can. PreviewSession::loadErrorChanged.
    const std::optional<QString>& loadError() const { return session_.loadError(); }
    // Storyboard thumbnails by quarter second of source time (key k is k × 0.25 s):
    // EditorPictureSet::thumbsChanged.
    const std::map<int, QImage>& thumbs() const { return pictures_.thumbs(); }
    // Look previews by Look name: EditorPictureSet::lookThumbsChanged.
    const std::map<std::string, QImage>& lookThumbs() const { return pictures_.lookThumbs(); }
    // ReelEdit::historyChanged, as is canRedo().
    bool canUndo() const { return edit_.canUndo(); }
    bool canRedo() const { return edit_.canRedo(); }
    // The reel's edit: settings, shots, history and the commands on them.
    ReelEdit& reel() { return edit_; }
    const ReelEdit& reel() const { return edit_; }
    // The live preview: player, playhead, frames.
    PreviewSession& preview() { return session_; }
    const PreviewSession& preview() const { return session_; }
    // The thumbnails, Look previews and framing.
    const EditorPictureSet& pictures() const { return pictures_; }
    // The autosave: the project's record as saved, the saves' failures and their problem.
    const ReelSaver& saver() const { return saver_; }

    // --- The rest of the state ---------------------------------------------------------------
    PlaybackClock& clock() { return session_.clock(); }
    const PlaybackClock& clock() const { return session_.clock(); }
    // The recording's pointer log: empty until eventsLoaded(), which comes with the first build
    // (PreviewSession::eventsChanged).
    const RecordingEvents& events() const { return session_.events(); }
    bool eventsLoaded() const { return session_.eventsLoaded(); }
    // Why the pointer log was left out, once loaded; empty while it was read or there is none.
    const std::string& eventsNotUsed() const { return session_.eventsNotUsed(); }
    double duration() const { return edit_.duration(); }
    // Source to output time: the composition's own map once one is built.
    const TimeMap& map() const { return session_.map(); }
    const std::vector<Shot>& shots() const { return edit_.shots(); }
    // Where the shot with `key` stands in shots(); none for a key no shot has now.
    std::optional<std::size_t> shotIndex(std::uint64_t key) const { return edit_.shotIndex(key); }
    const std::optional<QImage>& wallpaper() const { return session_.wallpaper(); }
    // The reel was recorded with the camera and its movie was on disk when the reel opened:
    // looked for once, off the main thread, with the first build (PreviewSession::eventsChanged);
    // until then as the project says. The views ask here, never the disk.
    bool cameraAvailable() const { return project_.info().hasCamera && session_.cameraMovieThere(); }
    // The preview's canvas in pixels.
    QSize previewSize() const { return session_.previewSize(); }
    // Width over height of the canvas the settings ask for.
    double canvasAspect() const;
    bool isClosed() const { return closed_; }
    // Why the last save failed: the edits are not on disk. None once a save works.
    // ReelSaver::saveProblemChanged.
    const std::optional<Error>& saveProblem() const { return saver_.saveProblem(); }

    // --- Playback ------------------------------------------------------------------------------
    // Moves the playhead to source time `seconds`, held to the recording (not a number: 0).
    void seek(double seconds);
    // Selects a shot by its key (none clears the selection); with `seek`, the playhead goes just
    // inside it. A shot no longer on the storyboard selects the one holding its middle.
    void select(const std::optional<Shot>& shot, bool seek);
    // Plays from the playhead, from the start when it stands at the end; or pauses.
    void togglePlay();
    // The frame-pull timer's work, 60 times a second: hands a new frame to the preview and
    // moves the playhead while playing.
    void pullFrame() { session_.pullFrame(); }
    void setShowExport(bool show);
    // Stops playback, the frame pull and the background work and writes the reel at once.
    // Once only; later calls do nothing.
    void close();
    // The same, when the user leaves the reel and can still be asked: when its edits could be
    // kept nowhere (neither its file nor a recovery copy took them) the model stays open, as it
    // was, and the failure comes back (see ReelSaver::closeIfKept).
    std::optional<Error> closeIfKept();
    // Closes without writing: the user chose to drop edits that could not be kept.
    void discardAndClose();

    // --- Editing -------------------------------------------------------------------------------
    using Change = ReelEdit::Change;
    // Applies `change` to a copy of the settings; a result that differs becomes the settings,
    // animated, as one undo step.
    void edit(const Change& change);
    // Each puts the selection back as it was on that side of the step, with the playhead in the
    // selected shot.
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
    // Hands the reel to the writer thread now. A failure is reported (ReelSaver::saveFailed);
    // the edits stay and are written with the next change, or at close(), which waits for its
    // write.
    void saveNow();
    // Another try after a failed save, asked for by the user: a new failure is told again.
    void retrySave();
    // The reel as saved elsewhere (a new name): taken in, so that the next save keeps it. The
    // settings stay the ones being edited. Another reel's record is ignored.
    void takeProject(const Project& saved);

    // The reel's project file as another program left it (its bytes). What only lies beside
    // the settings (a name, a movie rendered) is taken quietly. New settings are taken as one
    // undo step when nothing here is unsaved; otherwise the saves wait and the user is asked
    // (commandDone with outsideChangeClash) to keepOwnEdits() or takeOutsideEdits(). A file
    // that does not read is left to the next look. Closed before an answer, the model leaves
    // the file as the other program wrote it and hands its edits to EditorServices::keepAside.
    void takeOutsideChange(const std::string& bytes);
    bool hasOutsideClash() const { return saver_.hasOutsideClash(); }
    void keepOwnEdits();
    void takeOutsideEdits();

    // A render of this reel wrote `movie` (recorded as it was put in place, see MovieNames): the
    // reel keeps it among its movies (no undo step) and is saved. False when the reel's file will
    // not get it from this model: a closed model takes nothing, and while the user chooses between
    // its edits and another program's it writes nothing (it still keeps the movie, should its
    // edits be kept).
    bool rememberMovie(const RenderedMovie& movie);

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
    QImage thumb(double seconds) const { return pictures_.thumb(seconds); }
    // The part of the recording a zoom shot shows, in fractions of the recorded frame from its
    // top-left corner; none for a shot that does not zoom. It may be another after
    // PreviewSession::rendererChanged: the preview has the renderer of a new look.
    std::optional<QRectF> framing(const Shot& shot) const { return pictures_.framing(shot); }

signals:
    // Finer news of a change, after ReelEdit::written, each told when its part differs: the
    // shot list is another; the trims, cuts or speeds changed (a new composition follows);
    // what the frames show changed (the look, zooms, pointer, camera; not the splits or the
    // timeline).
    void shotsChanged();
    void timelineChanged();
    void lookChanged();
    void showExportChanged();
    // A command made a change or has something to say (EditorPresenter tells the user), or
    // another program's change of the file was taken in or clashes with the edits.
    void commandDone(const EditOutcome& outcome);
    // The reel's folder was renamed or moved while open: project() has its new place.
    void folderMoved(const std::filesystem::path& from);

private:
    static EditorServices withDefaults(EditorServices services);
    // What follows a write of settings that changed them.
    void followSettings(const ProjectSettings& old, bool newShots);
    // After a step of the history: the playhead into the selected shot when it stands elsewhere.
    void followSelection();
    // Runs a command of the reel's edit and reports what came of it.
    template <typename Command>
    void run(Command&& command);
    double defaultZoom() const;

    Clock& timers() const { return *services_.clock; }
    void cancelTimer(std::optional<Clock::TimerId>& timer);

    EditorServices services_;

    // Published.
    Project project_;
    ReelEdit edit_;
    PreviewSession session_;
    EditorPictureSet pictures_;
    bool showExport_ = false;
    // The autosave, the file's watch and the folder's place.
    ReelSaver saver_;
    bool closed_ = false;
};

}  // namespace lumivid
