#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QRectF>
#include <QSize>

namespace lumivid {

// The diagonal stripes over the picture of a shot that is cut: 3 px wide measured across, one
// every 10 px, rising at 45° from the bottom edge to the top one.
struct Hatch {
    Hatch() = delete;

    static constexpr qreal stripeWidth = 3.0;
    static constexpr qreal pitch = 10.0;

    // The stripes for a rectangle of the size of `rect`, laid out from the origin of the
    // coordinates they are drawn in and kept inside the rectangle: nothing spills past its
    // edges, so a card's picture never carries stripes over its neighbours.
    static QPainterPath path(const QRectF& rect);

    // The stripes of `size` filled with `color`, made once per size, colour and pixel ratio:
    // every cut card of a reel has the same picture size, so scrolling past many of them
    // draws one image again and again instead of filling a path each time.
    static QPixmap filled(const QSize& size, const QColor& color, qreal pixelRatio);
};

}  // namespace lumivid
