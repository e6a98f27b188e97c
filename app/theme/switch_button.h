#pragma once

#include <QAbstractButton>

#include "app/polish/animator.h"
#include "app/theme/focus_ring.h"

namespace lumivid {

// The application's switch on its own: the capsule and its sliding knob, drawn in the look of
// the window it sits in (light or dark). A row that puts a title beside it builds on this.
class SwitchButton : public QAbstractButton, public FocusOutline {
    Q_OBJECT

public:
    explicit SwitchButton(QWidget* parent = nullptr);

    // Where the knob is, from 0 (off) to 1 (on).
    qreal knobPosition() const { return on_.value(); }
    // The capsule, at the trailing end and centred vertically.
    QRectF trackRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The keyboard's ring goes round the capsule.
    Shape focusOutline() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void nextCheckState() override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    void onToggled(bool checked);

    Animator on_{0.0};
};

}  // namespace lumivid
