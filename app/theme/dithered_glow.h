#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QSize>

class QPainter;
class QRectF;

namespace lumivid {

// A soft radial glow of one colour fading out over a ground colour, as the illustrations'
// backdrops use. A dim glow spans only a few steps of 8-bit colour across hundreds of pixels,
// which a plain gradient draws as visible rings; this one is worked out at 16 bits a channel and
// brought down to 8 with an ordered dither, so its steps blend into each other. The picture is
// made once per size and pixel density and kept.
class DitheredGlow {
public:
    struct Look {
        QColor ground;
        QColor glow;      // its alpha is the glow's strength at the centre
        QPointF centre;   // from the area's top-left corner, in points
        double radius = 0;

        bool operator==(const Look&) const = default;
    };

    // The glow filling `size` points at `devicePixelRatio`, opaque.
    static QImage draw(const Look& look, QSize size, qreal devicePixelRatio);

    // Fills `area` with the glow, made anew only when the area's size, the painter's pixel
    // density or the look changed.
    void paint(QPainter& painter, const QRectF& area, const Look& look);

private:
    QImage picture_;
    Look look_;
    QSize size_;
};

}  // namespace lumivid
