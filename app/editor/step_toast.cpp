/*
 * Pairs the toast on show with a history step through tie(). When ReelEdit signals that this step
 * was undone, it dismisses that toast and forgets the pair.
 */
#include "app/editor/step_toast.h"

#include "app/editor/reel_edit.h"
#include "app/polish/toaster.h"

namespace lumivid {

StepToast::StepToast(ReelEdit& edit, Toaster& toaster, QObject* parent) : QObject(parent), toaster_(toaster) {
    connect(&edit, &ReelEdit::stepUndone, this, &StepToast::stepUndone);
}

void StepToast::tie(std::uint64_t step) {
    step_ = step;
    toast_ = step != 0 && toaster_.current() ? toaster_.current()->id : QUuid();
}

void StepToast::stepUndone(std::uint64_t step) {
    if (step_ == 0 || step != step_) return;
    toaster_.dismiss(toast_);
    step_ = 0;
    toast_ = QUuid();
}

}  // namespace lumivid
