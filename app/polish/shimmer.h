#pragma once

#include <QWidget>

#include "app/polish/animator.h"

class QPainter;

namespace lumivid {

// The placeholder drawn where a picture is still being made: a faint plate with a soft band of
// light sweeping across it left to right, or a still plate when the user asked for less motion.
class Shimmer : public QWidget {
    Q_OBJECT

public:
    explicit Shimmer(qreal cornerRadius = 0.0, QWidget* parent = nullptr);

    // The band's position in widths of the widget from its centre: -1 to 1.5 each cycle.
    qreal phase() const { return phase_.value(); }

    static constexpr qreal plateOpacity = 0.04;
    static constexpr qreal bandOpacity = 0.06;
    static constexpr qreal cycleSeconds = 1.3;

    // Draws the plate and its band into `area` at `phase`, for views that show the placeholder
    // inside their own painting (under badges, or scaled with the rest of a card).
    static void paint(QPainter& painter, const QRectF& area, qreal cornerRadius, qreal phase);
    // Starts `phase` on the endless sweep the widget runs.
    static void sweep(Animator& phase);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    qreal cornerRadius_ = 0.0;
    Animator phase_{-1.0};
};

}  // namespace lumivid
