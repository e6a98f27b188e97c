/*
 * Paints the brand mark onto transparent square images and gathers them into one icon, at seven
 * sizes from 16 to 256 pixels.
 */
#include "app/shell/app_icon.h"

#include <QPainter>

#include "app/theme/reel_mark.h"

namespace lumivid {

QImage AppIcon::image(int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A little air round the tile, as desktop icons have.
    const qreal inset = side * 0.06;
    ReelMark::paint(painter, QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
    return image;
}

QIcon AppIcon::icon() {
    QIcon icon;
    for (const int side : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(image(side)));
    return icon;
}

}  // namespace lumivid
