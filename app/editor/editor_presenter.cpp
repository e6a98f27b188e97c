#include "app/editor/editor_presenter.h"

#include <QPointer>

#include "app/editor/editor_model.h"
#include "app/polish/toaster.h"
#include "app/theme/ink.h"
#include "core/model/time_format.h"

namespace lumivid {

EditorPresenter::EditorPresenter(EditorModel& model, Toaster& toaster, std::function<void()> beep)
    : QObject(&model), model_(model), toaster_(toaster), beep_(std::move(beep)) {
    connect(&model_, &EditorModel::commandDone, this, &EditorPresenter::tell);
    connect(&model_, &EditorModel::saveFailed, this, &EditorPresenter::tellSaveFailed);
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
            return;
        }
        case EditOutcome::Kind::splitRefused:
            if (beep_) beep_();
            toaster_.show(QStringLiteral("Too close to a shot edge to split"), QStringLiteral("scissors"),
                          Ink::text2());
            return;
    }
}

void EditorPresenter::tellSaveFailed(const Error& error) {
    toaster_.show(QStringLiteral("Couldn’t save your edits: %1").arg(reasonOf(error)),
                  QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
}

}  // namespace lumivid
