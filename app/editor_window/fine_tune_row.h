#pragma once

#include <QAbstractButton>

#include "app/polish/animator.h"

namespace lumivid {

// The "Fine-tune" row under the Look tiles: a quiet, chrome-less button whose chevron points
// down while the controls below are open and to the right while they are closed.
class FineTuneRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit FineTuneRow(QWidget* parent = nullptr);

    // Turns the chevron, with the motion in force if any.
    void setOpen(bool open);
    bool isOpen() const { return open_; }
    // The chevron's turn now, in degrees: 0 open, −90 closed.
    qreal chevronAngle() const { return angle_.value(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    bool open_ = false;
    Animator angle_{-90.0};
};

}  // namespace lumivid
