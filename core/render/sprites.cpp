#include "core/render/sprites.h"

#include <utility>

#include <QPainter>
#include <QPainterPath>

#include "core/render/gaussian_blur.h"

namespace lumivid {

MipChain::MipChain(QImage full) {
    levels_.push_back(std::move(full));
    // Halving stops at an odd side so every copy is an exact power-of-two reduction and a
    // point of the full picture lands on the same spot in each copy.
    for (;;) {
        const QImage& last = levels_.back();
        if (last.width() % 2 != 0 || last.height() % 2 != 0 || last.width() < 4 || last.height() < 4) break;
        levels_.push_back(
            last.scaled(last.width() / 2, last.height() / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
}

MipChain::Pick MipChain::pick(double scale) const {
    std::size_t level = 0;
    double remaining = scale;
    while (level + 1 < levels_.size() && remaining * 2 <= 1.0) {
        ++level;
        remaining *= 2;
    }
    return {&levels_[level], remaining};
}

namespace {

QPainterPath arrowPath() {
    QPainterPath path;
    path.moveTo(18, 14);
    path.lineTo(18, 119.6);
    path.lineTo(43.08, 97.16);
    path.lineTo(58.92, 134.12);
    path.lineTo(76.08, 126.86);
    path.lineTo(60.24, 90.56);
    path.lineTo(93.24, 90.56);
    path.closeSubpath();
    return path;
}

// The arrow filled and outlined 15 wide with round joins: its white silhouette.
void paintSilhouette(QPainter& painter, const QPainterPath& arrow, const QColor& colour) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(arrow, colour);
    painter.strokePath(arrow, QPen(colour, 15, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

QImage drawCursor() {
    QPainterPath arrow = arrowPath();
    arrow.setFillRule(Qt::WindingFill);
    QImage shadow(120, 160, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter painter(&shadow);
        // The shadow sits 4 pixels towards the top of the picture, the way the pointer has
        // always been drawn.
        painter.translate(0, -4);
        // Opaque first and faded as a whole below, so where fill and outline overlap the shadow
        // is not darker.
        paintSilhouette(painter, arrow, Qt::black);
    }
    gaussianBlur(shadow, 4.5, BlurEdge::transparent, BlurChannels::alphaOnly);

    QImage image(120, 160, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(0.45);
    painter.drawImage(0, 0, shadow);
    painter.setOpacity(1);
    paintSilhouette(painter, arrow, Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.04f, 0.04f, 0.04f));
    painter.drawPath(arrow);
    return image;
}

QImage drawRipple() {
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(14, 14, 228, 228);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.42f, 0.35f, 0.99f, 0.22f));
    painter.drawEllipse(outer);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(0.37f, 0.30f, 0.98f, 0.95f), 12));
    painter.drawEllipse(outer);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9f), 4));
    painter.drawEllipse(QRectF(22, 22, 212, 212));
    return image;
}

}  // namespace

const MipChain& Sprites::cursor() {
    static const MipChain chain(drawCursor());
    return chain;
}

const MipChain& Sprites::ripple() {
    static const MipChain chain(drawRipple());
    return chain;
}

}  // namespace lumivid
