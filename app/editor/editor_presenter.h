#pragma once

#include <QObject>

#include <functional>

#include "app/editor/reel_edit.h"
#include "core/common/error.h"

namespace lumivid {

class EditorModel;
class Toaster;

// Tells the user what the editor's model did: a cut with its Undo, a speed cycled, a split too
// near an edge (with the desktop's alert sound), edits that could not be saved. The model decides
// and reports; this speaks. Lives as long as the model it is made for (its child).
class EditorPresenter : public QObject {
    Q_OBJECT

public:
    EditorPresenter(EditorModel& model, Toaster& toaster, std::function<void()> beep);

    // The end of a sentence after "Couldn’t save your edits: ", from the error's own words.
    static QString reasonOf(const Error& error);

private:
    void tell(const EditOutcome& outcome);
    void tellSaveFailed(const Error& error);

    EditorModel& model_;
    Toaster& toaster_;
    std::function<void()> beep_;
};

}  // namespace lumivid
