/*
 * Renders a radial glow over a flat ground at 16 bits a channel, then brings it to 8 bits through
 * an ordered 8 × 8 threshold pattern, so the gradient shows no banding. draw() builds one picture
 * for a size and pixel ratio. paint() keeps the last picture and redraws it only when the size,
 * the look or the device's pixel ratio changes, so repeated paints cost a single image draw.
 */
#include "app/theme/dithered_glow.h"

#include <QPainter>
#include <QPaintDevice>
#include <QRadialGradient>
#include <QRectF>

#include <array>
#include <cmath>
#include <cstdint>

namespace lumivid {

namespace {

// The 8 × 8 Bayer matrix: thresholds spread evenly over a tile, so a level between two 8-bit
// steps becomes a fine, even mix of both rather than noise.
constexpr std::array<std::array<int, 8>, 8> kBayer8{{
    {0, 32, 8, 40, 2, 34, 10, 42},
    {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},
    {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},
    {63, 31, 55, 23, 61, 29, 53, 21},
}};

// A 16-bit channel brought to 8 bits, rounded up where its remainder passes the threshold.
int dithered(std::uint16_t value, int threshold) {
    // At most 65535 × 255, and the remainder times 64 stays near 4.2 million, so int holds both.
    const int scaled = value * 255;  // in 65535ths of an 8-bit step
    const int whole = scaled / 65535;
    const int rest = scaled % 65535;
    // The fractional remainder is compared with the threshold's midpoint, (threshold + 0.5) / 64.
    // Example: a remainder of 0.4 of a step rounds up for about 26 of the 64 thresholds.
    return std::min(255, whole + (rest * 64 > (threshold * 2 + 1) * 65535 / 2 ? 1 : 0));
}

}  // namespace

QImage DitheredGlow::draw(const Look& look, QSize size, qreal devicePixelRatio) {
    // Rounded up so fractional device pixels are still covered.
    const QSize pixels(int(std::ceil(size.width() * devicePixelRatio)), int(std::ceil(size.height() * devicePixelRatio)));
    // An empty size gives a null image.
    if (pixels.isEmpty()) return {};
    QImage deep(pixels, QImage::Format_RGBA64_Premultiplied);
    deep.fill(look.ground);
    {
        QPainter painter(&deep);
        painter.scale(devicePixelRatio, devicePixelRatio);
        QRadialGradient glow(look.centre, look.radius);
        QColor clear = look.glow;
        // The glow fades to its own colour with zero alpha, not to transparent black, so the edge
        // does not darken.
        clear.setAlpha(0);
        glow.setColorAt(0, look.glow);
        glow.setColorAt(1, clear);
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), glow);
    }
    // The 8-bit result carries no alpha; the premultiplied channels are copied as they stand.
    QImage out(pixels, QImage::Format_RGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgba64*>(deep.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        // The pattern repeats every 8 rows and every 8 columns.
        const auto& row = kBayer8[std::size_t(y % 8)];
        for (int x = 0; x < pixels.width(); ++x) {
            const int threshold = row[std::size_t(x % 8)];
            to[x] = qRgb(dithered(from[x].red(), threshold), dithered(from[x].green(), threshold),
                         dithered(from[x].blue(), threshold));
        }
    }
    // Tagged with the ratio so drawImage draws it at the logical size.
    out.setDevicePixelRatio(devicePixelRatio);
    return out;
}

void DitheredGlow::paint(QPainter& painter, const QRectF& area, const Look& look) {
    // The area's size is rounded to whole points and serves as part of the cache key.
    const QSize size = area.size().toSize();
    const qreal dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    // Any change in size, look or pixel ratio, or a picture not yet drawn, redraws the cache.
    if (picture_.isNull() || size != size_ || look != look_ || picture_.devicePixelRatio() != dpr) {
        picture_ = draw(look, size, dpr);
        size_ = size;
        look_ = look;
    }
    painter.drawImage(area.topLeft(), picture_);
}

}  // namespace lumivid
