#pragma once

#include <QImage>
#include <QRectF>

namespace lumivid {

// The scrubber's playhead: a white line under a small arrow, with a soft shadow that keeps it
// readable over the light marks of the track. The arrow stands below the ruler's labels. Drawn once per height and pixel density, then
// copied wherever the clock puts it, as it moves 60 times a second while the reel plays.
class ScrubberPlayhead {
public:
    static constexpr double width = 10;

    // The rectangle painted for a playhead centred on `x` in a scrubber `height` high, shadow
    // included: what must be repainted when it comes or goes.
    static QRectF area(double x, double height);

    void draw(QPainter& painter, double x, double height);

private:
    const QImage& sprite(double height, qreal dpr);

    QImage sprite_;
    double spriteHeight_ = -1;
    qreal spriteDpr_ = 0;
};

}  // namespace lumivid
