#include "app/theme/film_band.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/theme/ink.h"

namespace lumivid {

namespace {

// A band is never wider than a few screens; a pitch so small that it would ask for more
// holes than this is drawn without holes rather than stalling the paint.
constexpr std::size_t kMostHoles = 20000;

}  // namespace

FilmBand::FilmBand(Holes holes, QWidget* parent) : QWidget(parent), holes_(holes) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

std::vector<qreal> FilmBand::holeLefts(qreal width, const Holes& holes) {
    std::vector<qreal> lefts;
    if (!(holes.pitch > 0.0) || !std::isfinite(width)) {
        return lefts;
    }
    const qreal first = holes.pitch / 2 - holes.holeWidth / 2;
    if (first >= width) {
        return lefts;
    }
    const double count = std::ceil((width - first) / holes.pitch);
    if (count > double(kMostHoles)) {
        return lefts;
    }
    // Stepped by index rather than by adding the pitch, so rounding never adds or drops one.
    for (std::size_t i = 0;; ++i) {
        const qreal x = first + holes.pitch * qreal(i);
        if (x >= width) {
            break;
        }
        lefts.push_back(x);
    }
    return lefts;
}

void FilmBand::paint(QPainter& painter, const QSizeF& size, const Holes& holes) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(QPointF(0, 0), size), Ink::film());
    const qreal topY = (holes.edge - holes.holeHeight) / 2;
    const qreal bottomY = (size.height() - holes.edge) + (holes.edge - holes.holeHeight) / 2;
    QColor holeColor(Qt::white);
    holeColor.setAlphaF(float(holeOpacity));
    QPainterPath path;
    for (const qreal x : holeLefts(size.width(), holes)) {
        path.addRoundedRect(QRectF(x, topY, holes.holeWidth, holes.holeHeight), holeRadius, holeRadius);
        path.addRoundedRect(QRectF(x, bottomY, holes.holeWidth, holes.holeHeight), holeRadius, holeRadius);
    }
    painter.setClipRect(QRectF(QPointF(0, 0), size));
    painter.fillPath(path, holeColor);
    painter.restore();
}

QSize FilmBand::sizeHint() const { return {200, int(std::ceil(2 * holes_.edge + 24))}; }

void FilmBand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, size(), holes_);
}

}  // namespace lumivid
