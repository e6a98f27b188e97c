#pragma once

#include <QAbstractButton>

#include <functional>

#include "app/polish/animator.h"
#include "app/theme/button_label.h"
#include "app/theme/focus_ring.h"

namespace lumivid {

// The press feedback of tiles and other buttons that bring their own face: the face shrinks to
// 95 % while pressed and springs back on release.
struct PressScaleStyle {
    static constexpr qreal pressedScale = 0.95;
    static Animation pressAnimation() { return Animation::spring(0.2, 0.7); }
    // Scale for a press amount 0…1.
    static qreal scaleFor(qreal press) { return 1.0 - (1.0 - pressedScale) * press; }
};

// A button drawn by its owner (a face painter) or showing a label, scaled by PressScaleStyle.
class PressScaleButton : public QAbstractButton, public FocusOutline {
    Q_OBJECT

public:
    using FacePainter = std::function<void(QPainter&, const QRectF&)>;

    explicit PressScaleButton(const QString& text, const QString& symbol = {}, QWidget* parent = nullptr);

    // Replaces the label with the owner's drawing, made inside the scaled rectangle.
    void setFacePainter(FacePainter painter);
    void setFaceSize(const QSize& size);
    qreal scale() const { return PressScaleStyle::scaleFor(press_.value()); }

    QSize sizeHint() const override;
    // Its faces are round: the keyboard's ring is a circle round the largest one it holds.
    Shape focusOutline() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    QString symbol_;
    FacePainter face_;
    QSize faceSize_;
    Animator press_{0.0};
};

}  // namespace lumivid
