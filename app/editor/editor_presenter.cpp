#include "app/editor/editor_presenter.h"

#include <QPointer>

#include <cerrno>

#include "app/editor/editor_model.h"
#include "app/editor/step_toast.h"
#include "app/polish/toaster.h"
#include "app/theme/alert_view.h"
#include "app/theme/ink.h"
#include "core/model/time_format.h"

namespace lumivid {

EditorPresenter::EditorPresenter(EditorModel& model, Toaster& toaster, std::function<void()> beep)
    : QObject(&model),
      model_(model),
      toaster_(toaster),
      beep_(std::move(beep)),
      stepToast_(new StepToast(model.reel(), toaster, this)) {
    connect(&model_, &EditorModel::commandDone, this, &EditorPresenter::tell);
    connect(&model_.saver(), &ReelSaver::saveFailed, this, &EditorPresenter::tellSaveFailed);
}

EditorPresenter::~EditorPresenter() {
    if (!clash_) return;
    clash_->disconnect(this);
    clash_->withdraw();
}

QString EditorPresenter::reasonOf(const Error& error) {
    QString reason = QString::fromStdString(error.message).trimmed();
    while (reason.endsWith(QLatin1Char('.'))) reason.chop(1);
    // "The reel could not be saved" reads on after the colon as "the reel…"; a name in
    // capitals ("FFmpeg") keeps its case.
    if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower()) reason[0] = reason[0].toLower();
    return reason.isEmpty() ? QStringLiteral("the disk did not take the file") : reason;
}

void EditorPresenter::tell(const EditOutcome& outcome) {
    switch (outcome.kind) {
        case EditOutcome::Kind::nothing:
        case EditOutcome::Kind::done: return;
        case EditOutcome::Kind::speedCycled: {
            const QString text =
                outcome.rate == 1 ? QStringLiteral("Shot %1 at normal speed").arg(outcome.shot.number)
                                  : QStringLiteral("Shot %1 at %2×").arg(outcome.shot.number).arg(int(outcome.rate));
            toaster_.show(text, QStringLiteral("forward.fill"), Ink::speed());
            stepToast_->tie(outcome.step);
            return;
        }
        case EditOutcome::Kind::cut: {
            const Shot cut = outcome.shot;
            const QString text = QStringLiteral("Shot %1 cut · %2 shorter")
                                     .arg(cut.number)
                                     .arg(QString::fromStdString(shortDuration(cut.sourceDuration())));
            // The settings right after the cut: the Undo takes back only the cut, and only while
            // nothing came after it.
            toaster_.show(text, QStringLiteral("scissors"), Ink::cut(), QStringLiteral("Undo"),
                          [model = QPointer<EditorModel>(&model_), step = outcome.step,
                           afterCut = model_.settings(), cut] {
                              if (model) model->undoCut(step, afterCut, cut);
                          });
            cutToast_ = toaster_.current() ? toaster_.current()->id : QUuid();
            stepToast_->tie(outcome.step);
            return;
        }
        case EditOutcome::Kind::restored: {
            // A restore goes untold, except over the toast of that shot's cut, which would go
            // on saying the shot is gone.
            if (!toaster_.current() || toaster_.current()->id != cutToast_) return;
            const Shot back = outcome.shot;
            toaster_.show(QStringLiteral("Shot %1 back · %2 longer")
                              .arg(back.number)
                              .arg(QString::fromStdString(shortDuration(back.sourceDuration()))),
                          QStringLiteral("arrow.uturn.backward"), Ink::text2());
            stepToast_->tie(outcome.step);
            return;
        }
        case EditOutcome::Kind::outsideChangeTaken:
            toaster_.show(QStringLiteral("Took in the changes another program made to “%1”")
                              .arg(QString::fromStdString(model_.project().info().name)),
                          QStringLiteral("arrow.triangle.2.circlepath"), Ink::text2(), QStringLiteral("Undo"),
                          [model = QPointer<EditorModel>(&model_)] {
                              if (model) model->undo();
                          });
            stepToast_->tie(outcome.step);
            return;
        case EditOutcome::Kind::outsideChangeClash: askAboutClash(); return;
        case EditOutcome::Kind::splitRefused:
            if (beep_) beep_();
            toaster_.show(QStringLiteral("Too close to a shot edge to split"), QStringLiteral("scissors"),
                          Ink::text2());
            return;
    }
}

void EditorPresenter::askAboutClash() {
    if (clash_) return;
    const QString name = QString::fromStdString(model_.project().info().name);
    clash_ = AlertView::ask(
        QStringLiteral("“%1” was changed by another program").arg(name),
        QStringLiteral("Another program saved new settings for this reel while you had edits that aren’t saved yet. "
                       "Keep yours and theirs are replaced, or use theirs and yours become one step you can undo."),
        QStringLiteral("Keep My Edits"), QStringLiteral("Use Theirs"), window_.data());
    connect(clash_, &AlertView::answered, this, [this](AlertView::Answer answer) {
        if (answer == AlertView::Answer::primary) {
            model_.keepOwnEdits();
        } else {
            model_.takeOutsideEdits();
        }
    });
}

EditorPresenter::EditsAre EditorPresenter::openEditsOf(const EditorModel& model) {
    const ReelSaver& saver = model.saver();
    if (!saver.keptAside()) return EditsAre::inTheEditor;
    return saver.keptUntilLogout() ? EditsAre::inTheEditorAndACopyUntilLogout : EditsAre::inTheEditorAndACopy;
}

QString EditorPresenter::saveFailureText(const QString& reel, const Error& error, EditsAre edits) {
    // The system's own words survive every wrapping of the error, in its message or its cause.
    const std::string said = error.describe();
    const auto says = [&said](const char* words) { return said.find(words) != std::string::npos; };
    const bool fileSystem = error.domain == ErrorDomain::fileSystem;
    const bool again = edits == EditsAre::stillUnkept;
    QString cause;
    QString remedy;
    // Another program keeps the file open for writing: nothing for the user to do here, the
    // saves go on by themselves once it lets go.
    bool waitsForAnother = false;
    // Ours first: their causes hold the system's words of what they found (a file not ours to
    // read), which are not the failure of a write.
    if (error.is(LumividCode::projectTooLarge)) {
        cause = reasonOf(error);
        remedy = QStringLiteral("Undo or cut some edits to make it smaller");
    } else if (error.is(LumividCode::projectUnreadable)) {
        cause = reasonOf(error);
    } else if (error.is(LumividCode::projectBusy)) {
        cause = reasonOf(error);
        waitsForAnother = true;
    } else if ((fileSystem && (error.code == ENOSPC || error.code == EDQUOT)) || says("No space left on device") ||
               says("Disk quota exceeded")) {
        cause = again ? QStringLiteral("the disk is still full") : QStringLiteral("the disk is full");
        remedy = QStringLiteral("Free some space");
    } else if ((fileSystem && (error.code == EROFS || error.code == EACCES || error.code == EPERM)) ||
               says("Read-only file system") || says("Permission denied") || says("Operation not permitted")) {
        cause = again ? QStringLiteral("its folder still can’t be written to (it’s read-only)")
                      : QStringLiteral("its folder can’t be written to (it’s read-only)");
        remedy = QStringLiteral("Make it writable");
    } else if ((fileSystem && (error.code == ENOENT || error.code == ENOTDIR)) || says("No such file or directory")) {
        cause = again ? QStringLiteral("its folder is still gone — moved or deleted")
                      : QStringLiteral("its folder is gone — moved or deleted");
        remedy = QStringLiteral("Put it back");
    } else {
        cause = reasonOf(error);
    }
    const QString start = (again ? QStringLiteral("Still couldn’t save your edits to “%1”: ")
                                 : QStringLiteral("Couldn’t save your edits to “%1”: "))
                              .arg(reel) +
                          cause;
    if (edits == EditsAre::unkept || again) {
        return start + QStringLiteral(", and no recovery copy could be kept either. ") +
               (remedy.isEmpty() ? QStringLiteral("Try again, or discard the edits.")
                                 : remedy + QStringLiteral(" and try again, or discard the edits."));
    }
    // While the editor is open: what saves them, then where they are meanwhile. Each part is
    // true as it shows: a full disk is not said to take the next change.
    const QString saving = waitsForAnother
                               ? QStringLiteral("Lumivid saves them by itself once that program lets go of the file.")
                           : remedy.isEmpty() ? QStringLiteral("Your next change tries again.")
                                              : remedy + QStringLiteral(", and your next change saves them.");
    switch (edits) {
        case EditsAre::inTheEditor:
            return start + QStringLiteral(". ") + saving +
                   QStringLiteral(" Until then they are only here, in the editor.");
        case EditsAre::inTheEditorAndACopy:
            return start + QStringLiteral(". ") + saving +
                   QStringLiteral(" Until then they stay here and in a recovery copy.");
        case EditsAre::inTheEditorAndACopyUntilLogout:
            return start + QStringLiteral(". ") + saving +
                   QStringLiteral(
                       " Until then they stay here and in a recovery copy that lasts only until you log out.");
        case EditsAre::inARecoveryCopy:
            return start + QStringLiteral(". They are kept as a recovery copy, offered when you open the reel again.");
        case EditsAre::inARecoveryCopyUntilLogout:
            // The runtime folder is memory: a logout or a restart takes the copy with it.
            return start + QStringLiteral(
                               ". The disk took no recovery copy, so they are kept in memory only, until you log "
                               "out: open the reel again before then to get them back.");
        case EditsAre::lost:
            return start + QStringLiteral(". No recovery copy could be kept either, so these edits are lost.");
        case EditsAre::unkept:
        case EditsAre::stillUnkept: break;
    }
    return start + u'.';
}

void EditorPresenter::tellSaveFailed(const Error& error, bool closed, bool keptAside) {
    const bool untilLogout = keptAside && model_.saver().keptUntilLogout();
    const EditsAre edits = !closed       ? openEditsOf(model_)
                           : !keptAside  ? EditsAre::lost
                           : untilLogout ? EditsAre::inARecoveryCopyUntilLogout
                                         : EditsAre::inARecoveryCopy;
    Toaster::Toast toast;
    toast.text = saveFailureText(QString::fromStdString(model_.project().info().name), error, edits);
    toast.symbol = QStringLiteral("exclamationmark.triangle.fill");
    toast.tint = Ink::warn();
    // A toast that promises an offer is true while the copy it speaks of is there: one kept for
    // the next start is looked at again before it shows.
    if (closed && keptAside) {
        toast.needs = QString::fromStdString(model_.saver().keptFile().string());
        // Gone by then, a copy in memory was taken by a logout or a restart.
        if (untilLogout) {
            toast.withoutIt = QStringLiteral(
                                  "Your unsaved edits to “%1” were kept in memory only, and a logout or "
                                  "restart has cleared them, so they are lost.")
                                  .arg(QString::fromStdString(model_.project().info().name));
        }
    }
    toaster_.show(std::move(toast));
}

}  // namespace lumivid
