#pragma once

#include <QObject>
#include <QUuid>

#include <cstdint>

namespace lumivid {

class ReelEdit;
class Toaster;

// A toast that tells of one step of the reel's history ("Shot 2 at 2×", "7 shots from 7
// clicks") leaves when that step is undone: after the undo it would tell what is no longer so.
// Holds one toast at a time, the last one tied; a toast already replaced is left alone.
class StepToast : public QObject {
    Q_OBJECT

public:
    StepToast(ReelEdit& edit, Toaster& toaster, QObject* parent = nullptr);

    // Ties the toast on show now to `step` (a serial of ReelEdit::newestStep()); a step of 0,
    // none made, ties nothing and forgets the toast tied before.
    void tie(std::uint64_t step);

private:
    void stepUndone(std::uint64_t step);

    Toaster& toaster_;
    QUuid toast_;
    std::uint64_t step_ = 0;
};

}  // namespace lumivid
