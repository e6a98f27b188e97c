/*
 * Paints a rounded track across the full width, vertically centred, then an accent-filled part
 * whose length is the value's share of the range. Painting ignores the style; only the value,
 * range, palette and layout direction decide what is drawn.
 */
#include "pivora/kit_progress_bar.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "pivora/kit_ink.h"

namespace pivora {

KitProgressBar::KitProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

qreal KitProgressBar::fraction() const {
    // A range that is empty or inverted fills nothing. Otherwise, with range 0–200 and value 50,
    // the fraction is 50 / 200 = 0.25.
    if (maximum() <= minimum()) return 0;
    return std::clamp(qreal(value() - minimum()) / qreal(maximum() - minimum()), 0.0, 1.0);
}

void KitProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A widget shorter than the track shrinks it, and the radius of half the height keeps both
    // ends round.
    const qreal height = std::min<qreal>(trackHeight, this->height());
    const QRectF track(0, (this->height() - height) / 2, width(), height);
    const qreal radius = height / 2;
    QPainterPath groove;
    groove.addRoundedRect(track, radius, radius);
    painter.fillPath(groove, KitInk::track(palette()));
    const qreal filled = track.width() * fraction();
    if (filled <= 0) return;
    // A sliver shorter than the track is thick still shows as a dot, not as a cut-off sliver.
    QRectF fill = track;
    // For example, on a track 6 high, a fill of 3 is widened to 6.
    fill.setWidth(std::max(filled, height));
    // The fill starts at the left edge; right to left, it is moved so it grows from the right end.
    if (layoutDirection() == Qt::RightToLeft) fill.moveRight(track.right());
    QPainterPath part;
    part.addRoundedRect(fill, radius, radius);
    painter.fillPath(part, KitInk::accent(palette()));
}

}  // namespace pivora
