/*
 * Returns a picture of exactly the requested size. A picture already that size comes back
 * unchanged. One at least that large both ways comes back as a top-left crop. Otherwise the
 * overlapping top-left part is copied onto opaque black.
 */
#include "core/recording/picture_fit.h"

#include <algorithm>
#include <cstring>

namespace lumivid {

QImage fitPicture(const QImage& picture, int width, int height) {
    if (picture.width() == width && picture.height() == height) return picture;
    const bool direct = picture.format() == QImage::Format_ARGB32_Premultiplied ||
                        picture.format() == QImage::Format_ARGB32 || picture.format() == QImage::Format_RGB32;
    // Other formats are converted to 4-byte premultiplied pixels, so the row copies below can move
    // 4 bytes a pixel.
    const QImage bgra = direct ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (bgra.width() >= width && bgra.height() >= height) {
        if (!direct) return bgra.copy(0, 0, width, height);
        // The view keeps the source's stride and format, so each of its rows starts at the right
        // place in the larger source.
        return QImage(picture.constBits(), width, height, picture.bytesPerLine(), picture.format());
    }
    // A picture wider but shorter also lands here: its right side is cut, and its missing rows
    // stay black.
    QImage fitted(width, height, QImage::Format_ARGB32_Premultiplied);
    fitted.fill(0xff000000u);
    const int columns = std::min(width, bgra.width());
    const int rows = std::min(height, bgra.height());
    for (int y = 0; y < rows; ++y) {
        std::memcpy(fitted.scanLine(y), bgra.constScanLine(y), static_cast<std::size_t>(columns) * 4);
    }
    return fitted;
}

}  // namespace lumivid
