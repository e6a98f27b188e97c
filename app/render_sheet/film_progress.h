#pragma once

#include <QWidget>

#include "app/polish/animator.h"

namespace lumivid {

// The progress of a render as a strip of film cells: one cell for every 12 pixels of width, the
// first ones lit in the violet-to-blue gradient as the render advances, the rest dim. A change
// of progress slides over a fifth of a second.
class FilmProgress : public QWidget {
    Q_OBJECT

public:
    explicit FilmProgress(QWidget* parent = nullptr);

    void setProgress(double progress);
    double progress() const { return progress_; }

    // Cells across `width`: one per 12 pixels, never none.
    static int cellCount(qreal width);
    // Cells lit at `progress` out of `cells`: only whole cells light.
    static int litCells(int cells, double progress);

    static constexpr qreal cellPitch = 12.0;
    static constexpr qreal cellGap = 2.0;
    static constexpr qreal cellRadius = 1.5;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double progress_ = 0.0;
    Animator shown_{0.0};
    int drawnLit_ = 0;
};

}  // namespace lumivid
