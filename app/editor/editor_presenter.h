#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

#include "app/editor/reel_edit.h"
#include "app/theme/alert_view.h"
#include "core/common/error.h"

namespace lumivid {

class EditorModel;
class StepToast;
class Toaster;

// Tells the user what the editor's model did: a cut with its Undo, a speed cycled, a split too
// near an edge (with the desktop's alert sound), edits that could not be saved. The model decides
// and reports; this speaks. A toast that tells of a step leaves when the step is undone. Lives as long as the model it is made for (its child).
class EditorPresenter : public QObject {
    Q_OBJECT

public:
    EditorPresenter(EditorModel& model, Toaster& toaster, std::function<void()> beep);
    // A question still open goes with the editor: the model keeps the edits aside at its close.
    ~EditorPresenter() override;

    // The end of a sentence after "Couldn’t save your edits: ", from the error's own words.
    static QString reasonOf(const Error& error);
    // Where the edits are after a failed save: in the open editor (a later save may still write
    // them), alone or with a recovery copy; or, with the editor closed, in the reel's recovery
    // copy or nowhere. A copy that only the runtime folder took lives in memory and is gone at
    // logout (`untilLogout`). `unkept` asks the user who is leaving the reel (the editor stays
    // open until they choose); `stillUnkept` asks again after a Try Again that found the same.
    enum class EditsAre {
        inTheEditor,
        inTheEditorAndACopy,
        inTheEditorAndACopyUntilLogout,
        inARecoveryCopy,
        inARecoveryCopyUntilLogout,
        lost,
        unkept,
        stillUnkept,
    };
    // Where the edits of the open editor are while its saves fail, as its saver tells.
    static EditsAre openEditsOf(const EditorModel& model);
    // What a failed save of the reel named `reel` tells the user: the cause in plain words (a
    // full disk, a read-only folder, a folder gone, a reel too large), what to do, and where the
    // edits are now.
    static QString saveFailureText(const QString& reel, const Error& error,
                                   EditsAre edits = EditsAre::inTheEditor);

    // The window the presenter's questions are asked over (a sheet); without one they show on
    // their own.
    void setWindow(QWidget* window) { window_ = window; }
    // The question asked now about another program's change, while it waits for an answer.
    AlertView* clashAlert() const { return clash_; }

private:
    void tell(const EditOutcome& outcome);
    void tellSaveFailed(const Error& error, bool closed, bool keptAside);

    void askAboutClash();

    EditorModel& model_;
    QPointer<QWidget> window_;
    QPointer<AlertView> clash_;
    Toaster& toaster_;
    std::function<void()> beep_;
    // The toast telling the last cut, while it may still be on show.
    QUuid cutToast_;
    // Takes down the toast of a step that is undone.
    StepToast* stepToast_ = nullptr;
};

}  // namespace lumivid
