/*
 * Lays out the dots left to right from x 0, with the current dot wider than the others. sizeHint,
 * painting and hit-testing all take their positions from the same widths and spacing, so they
 * agree.
 */
#include "app/welcome/page_dots.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "app/theme/ink.h"

namespace lumivid {

namespace {

constexpr qreal kDotsHeight = 16.0;  // taller than a dot, so a click need not be exact

}  // namespace

PageDots::PageDots(int count, QWidget* parent) : QWidget(parent), count_(count) {
    // A fixed size policy keeps the widget at its sizeHint inside the pager's row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void PageDots::setCurrent(int index) {
    current_ = index;
    update();
}

QSize PageDots::sizeHint() const {
    // For 5 pages: 22 + 4 × (10 + 5) = 82 wide. A count of 0 gives width 0.
    const qreal width = count_ > 0 ? currentWidth + (count_ - 1) * (otherWidth + spacing) : 0.0;
    return {int(std::ceil(width)), int(kDotsHeight)};
}

QRectF PageDots::dotRect(int index) const {
    qreal x = 0;
    // x adds up the widths of the dots before this one, so every dot after the current one is
    // shifted right by the extra 12.
    for (int i = 0; i < index; ++i) x += (i == current_ ? currentWidth : otherWidth) + spacing;
    return {x, (height() - dotHeight) / 2, index == current_ ? currentWidth : otherWidth, dotHeight};
}

void PageDots::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor other(Qt::white);
    other.setAlphaF(0.16f);
    for (int i = 0; i < count_; ++i) {
        const QRectF dot = dotRect(i);
        QPainterPath path;
        path.addRoundedRect(dot, radius, radius);
        if (i == current_)
            painter.fillPath(path, Ink::gradientH(dot, layoutDirection()));
        else
            painter.fillPath(path, other);
    }
}

void PageDots::mousePressEvent(QMouseEvent* event) {
    for (int i = 0; i < count_; ++i) {
        // Each hit box widens by half a spacing on each side, so neighbouring boxes meet with no
        // gap, and by 16 above and below. The first match wins; a press beyond the end dots emits
        // nothing.
        const QRectF dot = dotRect(i).adjusted(-spacing / 2, -kDotsHeight, spacing / 2, kDotsHeight);
        if (dot.contains(event->position())) {
            emit clicked(i);
            return;
        }
    }
}

}  // namespace lumivid
