#pragma once

#include <QObject>
#include <QString>
#include <QUndoStack>

#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "core/composition/time_map.h"
#include "core/looks/look.h"
#include "core/model/project_settings.h"
#include "core/model/recording_events.h"
#include "core/shots/shot.h"
#include "core/shots/shot_ids.h"

namespace lumivid {

class SettingsStep;

// What a command did, for the screen to tell the user: the model decides, the screen speaks.
struct EditOutcome {
    enum class Kind {
        nothing,       // refused quietly or changed nothing
        done,          // one step made
        cut,           // a shot cut: `shot`, and `step` for the toast's Undo
        restored,      // a cut shot brought back: `shot`, as it was while cut
        speedCycled,   // a shot's speed moved on to `rate`
        splitRefused,  // too close to a shot edge
        // Another program changed the reel's project file: taken in as one step (the editor
        // had nothing unsaved), or, with edits unsaved, the user must choose which to keep.
        outsideChangeTaken,
        outsideChangeClash,
    };
    Kind kind = Kind::nothing;
    Shot shot;
    double rate = 1.0;
    // The step the command made (for a cut, the toast's Undo); 0 when it made none.
    std::uint64_t step = 0;

    bool operator==(const EditOutcome&) const = default;
};

// The reel's edit: its settings, the shots and time map worked out from them, the selection and
// the one undo history. Every change is a command of this object, so every change is either one
// step of the history or a gesture on its way to being one. Qt Core and the engine only: no
// screen, no sound, no disk; the owner reacts to the signals and tells the user the outcomes.
//
// A gesture (a drag of a slider or a shot edge) shows every position live and becomes one step
// when it ends; one that ends where it began leaves nothing. An edit, undo or redo that comes
// while a gesture is open ends the gesture first, so the history never has a step inside a drag.
class ReelEdit : public QObject {
    Q_OBJECT

public:
    static constexpr int kHistoryLimit = 100;
    using Change = std::function<void(ProjectSettings&)>;

    ReelEdit(ProjectSettings settings, double duration, QObject* parent = nullptr);
    ~ReelEdit() override;
    ReelEdit(const ReelEdit&) = delete;
    ReelEdit& operator=(const ReelEdit&) = delete;

    const ProjectSettings& settings() const { return settings_; }
    double duration() const { return duration_; }
    // In time order, each with a key it keeps through edge moves, splits and joins.
    const std::vector<Shot>& shots() const { return shots_; }
    // Where the shot with `key` stands in shots(); none for a key no shot has now.
    std::optional<std::size_t> shotIndex(std::uint64_t key) const;
    // Source to output time of the settings as they are now.
    const TimeMap& map() const { return map_; }
    // The selected shot, followed by its key through every edit; none once it is gone.
    std::optional<Shot> selectedShot() const;
    // The middle of the selected shot.
    std::optional<double> selectedShotTime() const;
    // The selected shot, else the shot at `playhead`, else none.
    std::optional<Shot> targetShot(double playhead) const;

    bool canUndo() const { return history_.canUndo(); }
    bool canRedo() const { return history_.canRedo(); }
    // Steps that undo can take back.
    int undoDepth() const { return history_.index(); }
    // The serial of the step undo would take back now; 0 when there is none. Serials are never
    // given twice, so a caller can tell whether a command made a step.
    std::uint64_t newestStep() const;
    bool gestureOpen() const { return gesture_.has_value(); }
    // Nothing changed since the last markSaved() (or the open).
    bool isClean() const { return history_.isClean() && !writtenOutsideHistory_; }
    void markSaved();

    // --- The history ---------------------------------------------------------------------------
    // Applies `change` to a copy of the settings; a result that differs becomes one step.
    bool edit(const Change& change, const QString& name = {});
    // Each also puts the selection back where it was on the side of the step it goes to.
    void undo();
    void redo();
    // A write that makes no step and that no undo or redo takes back: it is carried into every
    // step of the history. For automation that sets a reel up, not for the user's edits.
    void writeWithoutStep(const Change& change);

    // --- Gestures --------------------------------------------------------------------------------
    void beginGesture(const QString& name);
    // One position of the open gesture, shown at once; opens a gesture when none is open (a
    // drag that goes on after an undo ended its gesture).
    void update(const Change& change);
    // Ends the gesture as one step from where it began; nothing when it ends there.
    void commit();
    // Ends the gesture and puts the settings back where it began.
    void cancel();

    // Drags the shot edge at `from` towards `to` as part of the gesture; gives where it went.
    double moveEdge(double from, double to);
    // The zoom slider: `shot`'s zoom to `scale` as part of the gesture.
    void slideZoom(double scale, const Shot& shot);

    // --- Commands --------------------------------------------------------------------------------
    // Each takes its shot as a value: the caller's may be one of shots(), which the edit replaces.
    EditOutcome setZoom(double scale, Shot shot);
    EditOutcome setSpeed(double rate, Shot shot);
    // The next of 1, 2, 4 and 8.
    EditOutcome cycleSpeed(Shot shot);
    // Cuts the shot, or restores it when it is cut already.
    EditOutcome cut(Shot shot);
    EditOutcome restore(Shot shot);
    EditOutcome joinWithNext(Shot shot);
    EditOutcome split(double at);
    EditOutcome autoShots(const EventRows& clicks, double level);
    EditOutcome applyLook(const Look& look);
    EditOutcome clearTrim();
    EditOutcome trimStartHere(double at);
    EditOutcome trimEndHere(double at);
    EditOutcome setAspect(AspectRatio aspect);
    EditOutcome nudgeBoundary(double boundary, double step);
    // The cut toast's Undo: the cut's own step when it is still the newest and nothing was
    // written since, otherwise the shot restored by a step of its own.
    void undoCut(std::uint64_t step, const ProjectSettings& afterCut, Shot shot);

    // Selects the shot holding `shotTime`; none clears the selection.
    void select(std::optional<double> shotTime);
    // Selects `shot` by its key; a shot whose key no shot has now (gone in an edit since, or
    // made by hand) by the shot holding its middle, as select() would. None clears it.
    void selectShot(const std::optional<Shot>& shot);

signals:
    // Every write, equal or not, so a control that asked for a value it did not get shows the
    // one it got.
    void written();
    // A write that changed the settings; the shots are already the new ones.
    void changed(const ProjectSettings& old, bool newShots);
    // canUndo() or canRedo() may be another.
    void historyChanged();
    // The selection moved to another shot or was cleared, or the selected shot changed.
    void selectionChanged();
    // The step `serial` was taken back: what was told of it is no longer so.
    void stepUndone(std::uint64_t serial);

private:
    friend class SettingsStep;

    // Writes the settings and works out what follows from them.
    void write(const ProjectSettings& value);
    // Ends an open gesture as a step before something else changes the history.
    void settleGesture();
    // The step at `index` of the history; none outside it.
    SettingsStep* stepAt(int index) const;
    // `selectionBefore`: the selected shot's middle as it stood on `before`'s shots.
    std::uint64_t push(const ProjectSettings& before, const ProjectSettings& after, const QString& name,
                       std::optional<double> selectionBefore);
    void checkAfterCommand(const ProjectSettings& before) const;

    ProjectSettings settings_;
    double duration_ = 0;
    // Works out the shots of the settings and the place of each key.
    void keyShots(std::vector<Shot> shots);

    ShotIds keys_;
    std::vector<Shot> shots_;
    std::unordered_map<std::uint64_t, std::size_t> positions_;
    TimeMap map_;
    std::optional<std::uint64_t> selected_;
    QUndoStack history_;
    std::uint64_t nextStep_ = 1;
    struct Gesture {
        QString name;
        ProjectSettings before;
        // Taken as it begins: by its end the shots are the gesture's, where the same time may
        // fall in another shot.
        std::optional<double> selectionBefore;
    };
    std::optional<Gesture> gesture_;
    bool writtenOutsideHistory_ = false;
};

}  // namespace lumivid
