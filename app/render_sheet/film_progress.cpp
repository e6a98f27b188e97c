#include "app/render_sheet/film_progress.h"

#include <algorithm>
#include <cmath>

#include <QPainter>
#include <QPainterPath>

#include "app/theme/ink.h"

namespace lumivid {

FilmProgress::FilmProgress(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only whole cells light, so most frames of the slide change nothing on screen.
    shown_.setOnFrame([this] {
        const int lit = litCells(cellCount(width()), shown_.value());
        if (lit == drawnLit_) return;
        update();
    });
}

int FilmProgress::cellCount(qreal width) { return std::max(1, static_cast<int>(std::floor(width / cellPitch))); }

int FilmProgress::litCells(int cells, double progress) {
    if (!std::isfinite(progress)) return 0;
    return std::clamp(static_cast<int>(std::floor(cells * std::clamp(progress, 0.0, 1.0))), 0, cells);
}

void FilmProgress::setProgress(double progress) {
    if (progress == progress_) return;
    progress_ = progress;
    shown_.animateTo(progress, Animation::linear(0.2));
}

QSize FilmProgress::sizeHint() const { return {200, 14}; }

void FilmProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(rect());
    const int cells = cellCount(bar.width());
    const qreal cellWidth = std::max(0.0, (bar.width() - cellGap * (cells - 1)) / cells);
    QPainterPath row;
    for (int i = 0; i < cells; ++i) {
        row.addRoundedRect(QRectF(i * (cellWidth + cellGap), 0, cellWidth, bar.height()), cellRadius, cellRadius);
    }
    painter.fillPath(row, QColor(255, 255, 255, int(0.07 * 255)));
    const int lit = litCells(cells, shown_.value());
    drawnLit_ = lit;
    if (lit == 0) return;
    // Each lit cell shows the part of the gradient at its own place along the whole bar, and
    // the lit edge falls in the gap after the last lit cell.
    painter.setClipRect(QRectF(0, 0, bar.width() * lit / cells, bar.height()));
    painter.fillPath(row, Ink::gradientH(bar, layoutDirection()));
}

}  // namespace lumivid
