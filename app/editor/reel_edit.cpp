#include "app/editor/reel_edit.h"

#include <QUndoCommand>

#include <algorithm>
#include <utility>

#include "core/model/auto_zoom.h"
#include "core/model/settings_delta.h"
#include "core/shots/storyboard.h"
#include "core/shots/storyboard_edits.h"
#include "core/shots/storyboard_invariants.h"

namespace lumivid {

namespace {

// The shortest stretch the two trims keep between them.
constexpr double kTrimGapSeconds = 0.5;
// Where the second half of a split is selected, just past the split.
constexpr double kAfterSplitSeconds = 0.01;

// The speed after `rate` in the cycle 1, 2, 4, 8, 1; a rate between steps goes to the next.
double nextSpeed(double rate) {
    const double nudged = rate + 0.01;
    if (nudged < 1) return 1;
    if (nudged < 2) return 2;
    if (nudged < 4) return 4;
    if (nudged < 8) return 8;
    return 1;
}

// Whether the shot list of the two settings is the same: it is worked out from these alone. A
// change of look, pointer or camera leaves the list as it was, however many shots it has.
bool sameShotInputs(const ProjectSettings& a, const ProjectSettings& b) {
    return a.trimStart == b.trimStart && a.trimEnd == b.trimEnd && a.splits == b.splits && a.zooms == b.zooms &&
           a.cuts == b.cuts && a.speeds == b.speeds;
}

EditOutcome done(const Shot& shot = {}) {
    EditOutcome outcome;
    outcome.kind = EditOutcome::Kind::done;
    outcome.shot = shot;
    return outcome;
}

}  // namespace

// One step of the history: the settings before and after it. Both are whole values, so that an
// undo followed by a redo gives back exactly what was there.
class SettingsStep final : public QUndoCommand {
public:
    SettingsStep(ReelEdit& edit, ProjectSettings before, ProjectSettings after, std::uint64_t serial,
                 const QString& name, bool shown)
        : QUndoCommand(name),
          edit_(edit),
          before_(std::move(before)),
          after_(std::move(after)),
          serial_(serial),
          shown_(shown) {}

    void undo() override { edit_.write(before_); }
    void redo() override {
        // A gesture's step is taken once the reel already shows where it ended: nothing to write.
        if (std::exchange(shown_, false)) return;
        edit_.write(after_);
    }

    std::uint64_t serial() const { return serial_; }
    // Where the selection stood on each side of the step, as a time inside the selected shot:
    // the side before as the step was made (or last redone), the side after as it was last
    // undone. Each side's settings give back the shots these times fall in.
    const std::optional<double>& selectionBefore() const { return selectionBefore_; }
    const std::optional<double>& selectionAfter() const { return selectionAfter_; }
    void setSelectionBefore(std::optional<double> at) { selectionBefore_ = at; }
    void setSelectionAfter(std::optional<double> at) { selectionAfter_ = at; }
    // A write made outside the history becomes part of both sides, so no step takes it back.
    void carry(const ProjectSettings& from, const ProjectSettings& to) {
        applyDelta(before_, from, to);
        applyDelta(after_, from, to);
    }

private:
    ReelEdit& edit_;
    ProjectSettings before_;
    ProjectSettings after_;
    std::uint64_t serial_;
    bool shown_;
    std::optional<double> selectionBefore_;
    std::optional<double> selectionAfter_;
};

ReelEdit::ReelEdit(ProjectSettings settings, double duration, QObject* parent)
    : QObject(parent),
      settings_(std::move(settings)),
      duration_(duration),
      map_(settings_, duration_) {
    keyShots(keys_.keyed(Storyboard::shots(settings_, duration_)));
    history_.setUndoLimit(kHistoryLimit);
    connect(&history_, &QUndoStack::canUndoChanged, this, &ReelEdit::historyChanged);
    connect(&history_, &QUndoStack::canRedoChanged, this, &ReelEdit::historyChanged);
}

ReelEdit::~ReelEdit() {
    // The stack is a member and goes after this object's own part: nothing it says on the way
    // out may reach a half-gone edit.
    disconnect(&history_, nullptr, this, nullptr);
}

void ReelEdit::write(const ProjectSettings& value) {
    const ProjectSettings old = std::exchange(settings_, value);
    // Observers read the shots when they hear of the write: worked out before they are told,
    // so no view draws new settings over the old shots.
    bool newShots = false;
    if (!sameShotInputs(settings_, old)) {
        if (std::vector<Shot> shots = keys_.keyed(Storyboard::shots(settings_, duration_)); shots != shots_) {
            keyShots(std::move(shots));
            newShots = true;
        }
    }
    if (newShots && selected_) {
        // The selection goes with its shot; a shot joined or trimmed away takes it along.
        if (!selectedShot()) selected_.reset();
        emit selectionChanged();
    }
    if (!settings_.sameStructure(old)) map_ = TimeMap(settings_, duration_);
    emit written();
    if (settings_ != old) emit changed(old, newShots);
}

void ReelEdit::markSaved() {
    writtenOutsideHistory_ = false;
    history_.setClean();
}

void ReelEdit::keyShots(std::vector<Shot> shots) {
    shots_ = std::move(shots);
    positions_.clear();
    positions_.reserve(shots_.size());
    for (std::size_t i = 0; i < shots_.size(); ++i) positions_.emplace(shots_[i].key, i);
}

std::optional<std::size_t> ReelEdit::shotIndex(std::uint64_t key) const {
    const auto found = positions_.find(key);
    return found == positions_.end() ? std::nullopt : std::optional<std::size_t>(found->second);
}

std::optional<Shot> ReelEdit::selectedShot() const {
    if (!selected_) return std::nullopt;
    const std::optional<std::size_t> index = shotIndex(*selected_);
    return index ? std::optional<Shot>(shots_[*index]) : std::nullopt;
}

std::optional<double> ReelEdit::selectedShotTime() const {
    const std::optional<Shot> shot = selectedShot();
    return shot ? std::optional<double>(shot->mid()) : std::nullopt;
}

std::optional<Shot> ReelEdit::targetShot(double playhead) const {
    if (std::optional<Shot> selected = selectedShot()) return selected;
    return Storyboard::shot(playhead, shots_);
}

void ReelEdit::select(std::optional<double> shotTime) {
    std::optional<std::uint64_t> key;
    if (shotTime) {
        if (const std::optional<Shot> shot = Storyboard::shot(*shotTime, shots_)) key = shot->key;
    }
    if (key == selected_) return;
    selected_ = key;
    emit selectionChanged();
}

void ReelEdit::selectShot(const std::optional<Shot>& shot) {
    if (!shot) {
        select(std::nullopt);
        return;
    }
    if (!shotIndex(shot->key)) {
        select(shot->mid());
        return;
    }
    if (shot->key == selected_) return;
    selected_ = shot->key;
    emit selectionChanged();
}

// --- The history ---------------------------------------------------------------------------------

std::uint64_t ReelEdit::push(const ProjectSettings& before, const ProjectSettings& after, const QString& name,
                             std::optional<double> selectionBefore) {
    const std::uint64_t serial = nextStep_++;
    auto* step = new SettingsStep(*this, before, after, serial, name, after == settings_);
    step->setSelectionBefore(selectionBefore);
    // The stack runs the step's redo as it takes it: that is the write.
    history_.push(step);
    checkAfterCommand(before);
    return serial;
}

bool ReelEdit::edit(const Change& change, const QString& name) {
    settleGesture();
    ProjectSettings working = settings_;
    change(working);
    if (working == settings_) return false;
    push(settings_, working, name, selectedShotTime());
    return true;
}

SettingsStep* ReelEdit::stepAt(int index) const {
    if (index < 0 || index >= history_.count()) return nullptr;
    // The stack hands its steps out as const; they are ours, and only their selections change.
    return const_cast<SettingsStep*>(static_cast<const SettingsStep*>(history_.command(index)));
}

std::uint64_t ReelEdit::newestStep() const {
    const SettingsStep* step = stepAt(history_.index() - 1);
    return step != nullptr ? step->serial() : 0;
}

void ReelEdit::undo() {
    settleGesture();
    SettingsStep* step = stepAt(history_.index() - 1);
    if (step == nullptr) return;
    // The selection goes back with the settings, and comes again with a redo: the shots of
    // either side are worked out afresh, and their keys need not be the ones the selection had.
    step->setSelectionAfter(selectedShotTime());
    const ProjectSettings before = settings_;
    history_.undo();
    select(step->selectionBefore());
    checkAfterCommand(before);
    emit stepUndone(step->serial());
}

void ReelEdit::redo() {
    settleGesture();
    SettingsStep* step = stepAt(history_.index());
    if (step == nullptr) return;
    step->setSelectionBefore(selectedShotTime());
    const ProjectSettings before = settings_;
    history_.redo();
    select(step->selectionAfter());
    checkAfterCommand(before);
}

void ReelEdit::writeWithoutStep(const Change& change) {
    ProjectSettings working = settings_;
    change(working);
    if (working == settings_) {
        write(working);
        return;
    }
    for (int i = 0; i < history_.count(); ++i) stepAt(i)->carry(settings_, working);
    if (gesture_) applyDelta(gesture_->before, settings_, working);
    writtenOutsideHistory_ = true;
    write(working);
}

void ReelEdit::undoCut(std::uint64_t step, const ProjectSettings& afterCut, Shot shot) {
    settleGesture();
    if (newestStep() == step && step != 0 && settings_ == afterCut) {
        undo();
        return;
    }
    restore(shot);
}

// --- Gestures ------------------------------------------------------------------------------------

void ReelEdit::beginGesture(const QString& name) {
    settleGesture();
    gesture_ = Gesture{name, settings_, selectedShotTime()};
}

void ReelEdit::update(const Change& change) {
    if (!gesture_) gesture_ = Gesture{QString(), settings_, selectedShotTime()};
    ProjectSettings working = settings_;
    change(working);
    write(working);
}

void ReelEdit::commit() {
    if (!gesture_) return;
    Gesture gesture = std::move(*gesture_);
    gesture_.reset();
    if (gesture.before != settings_) push(gesture.before, settings_, gesture.name, gesture.selectionBefore);
}

void ReelEdit::cancel() {
    if (!gesture_) return;
    const ProjectSettings before = std::move(gesture_->before);
    gesture_.reset();
    write(before);
}

void ReelEdit::settleGesture() { commit(); }

double ReelEdit::moveEdge(double from, double to) {
    double placed = from;
    // The change works on a copy of the settings as they are now, whose shots these are.
    update([&](ProjectSettings& settings) { placed = Storyboard::moveBoundary(settings, from, to, duration_, shots_); });
    return placed;
}

void ReelEdit::slideZoom(double scale, const Shot& shot) {
    if (shot.kind == Shot::Kind::cut) return;
    update([&](ProjectSettings& settings) { Storyboard::setZoom(settings, shot, scale); });
}

// --- Commands ------------------------------------------------------------------------------------

EditOutcome ReelEdit::setZoom(double scale, Shot shot) {
    if (shot.kind == Shot::Kind::cut) return {};
    const bool changed = edit([&](ProjectSettings& settings) { Storyboard::setZoom(settings, shot, scale); });
    // The shot the user acted on becomes the selected one; a selection already made stays.
    if (!selected_) select(shot.mid());
    return changed ? done(shot) : EditOutcome{};
}

EditOutcome ReelEdit::setSpeed(double rate, Shot shot) {
    if (shot.kind == Shot::Kind::cut) return {};
    const bool changed = edit([&](ProjectSettings& settings) { Storyboard::setSpeed(settings, shot, rate); });
    if (!selected_) select(shot.mid());
    return changed ? done(shot) : EditOutcome{};
}

EditOutcome ReelEdit::cycleSpeed(Shot shot) {
    if (shot.kind == Shot::Kind::cut) return {};
    const double next = nextSpeed(shot.rate);
    setSpeed(next, shot);
    // Told even when the shot already ran at that speed: the key was heard.
    return {EditOutcome::Kind::speedCycled, shot, next};
}

EditOutcome ReelEdit::cut(Shot shot) {
    if (shot.kind == Shot::Kind::cut) return restore(shot);
    if (!edit([&shot](ProjectSettings& settings) { Storyboard::cut(settings, shot); })) return {};
    return {EditOutcome::Kind::cut, shot, 1.0, newestStep()};
}

EditOutcome ReelEdit::restore(Shot shot) {
    if (!edit([&shot](ProjectSettings& settings) { Storyboard::restore(settings, shot); })) return {};
    EditOutcome outcome = done(shot);
    outcome.kind = EditOutcome::Kind::restored;
    return outcome;
}

EditOutcome ReelEdit::joinWithNext(Shot shot) {
    const bool joined =
        edit([&](ProjectSettings& settings) { Storyboard::joinWithNext(settings, shot, shots_); });
    // Inside the joined shot; on the last shot, which joins nothing, that shot.
    select(shot.mid());
    return joined ? done(shot) : EditOutcome{};
}

EditOutcome ReelEdit::split(double at) {
    ProjectSettings trial = settings_;
    if (!Storyboard::split(trial, at, shots_)) return {EditOutcome::Kind::splitRefused, Shot{}};
    edit([&](ProjectSettings& settings) { settings = trial; });
    select(at + kAfterSplitSeconds);
    return done();
}

EditOutcome ReelEdit::autoShots(const EventRows& clicks, double level) {
    const bool changed =
        edit([&](ProjectSettings& settings) { settings.zooms = AutoZoom::segments(clicks, duration_, level); });
    select(std::nullopt);
    return changed ? done() : EditOutcome{};
}

EditOutcome ReelEdit::applyLook(const Look& look) {
    return edit([&look](ProjectSettings& settings) { look.apply(settings); }) ? done() : EditOutcome{};
}

EditOutcome ReelEdit::clearTrim() {
    return edit([](ProjectSettings& settings) {
               settings.trimStart = 0;
               settings.trimEnd.reset();
           })
               ? done()
               : EditOutcome{};
}

EditOutcome ReelEdit::trimStartHere(double at) {
    return edit([&](ProjectSettings& settings) {
               const double end = settings.trimEnd.value_or(duration_);
               // Half a second before the end, and never before the recording starts.
               settings.trimStart = std::max(0.0, std::min(at, end - kTrimGapSeconds));
           })
               ? done()
               : EditOutcome{};
}

EditOutcome ReelEdit::trimEndHere(double at) {
    return edit([&](ProjectSettings& settings) {
               // Half a second after the start, and never past the recording's end.
               settings.trimEnd = std::min(duration_, std::max(at, settings.trimStart + kTrimGapSeconds));
           })
               ? done()
               : EditOutcome{};
}

EditOutcome ReelEdit::setAspect(AspectRatio aspect) {
    return edit([aspect](ProjectSettings& settings) { settings.aspect = aspect; }) ? done() : EditOutcome{};
}

EditOutcome ReelEdit::nudgeBoundary(double boundary, double step) {
    return edit([&](ProjectSettings& settings) {
               Storyboard::moveBoundary(settings, boundary, boundary + step, duration_, shots_);
           })
               ? done()
               : EditOutcome{};
}

void ReelEdit::checkAfterCommand([[maybe_unused]] const ProjectSettings& before) const {
#ifndef NDEBUG
    // A reel opened from a damaged file may break a rule already; a command must not break one.
    if (Storyboard::checkInvariants(before, duration_)) return;
    if (const auto broken = Storyboard::checkInvariants(settings_, duration_)) {
        qFatal("An edit of the reel left %s", broken->c_str());
    }
#endif
}

}  // namespace lumivid
