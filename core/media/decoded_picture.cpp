/*
 * Gives the whole picture as pixels: the stored image when there are no planes, else the 4:2:0
 * planes converted into a new opaque image.
 */
#include "core/media/decoded_picture.h"

namespace lumivid {

QImage DecodedPicture::toImage() const {
    if (yuv.isNull()) return image;
    QImage picture(yuv.size, QImage::Format_RGB32);
    // A picture too large for Qt to allocate comes back null instead of being converted into.
    if (picture.isNull()) return picture;
    convertYuv420ToBgra(yuv.planes, yuv.size.width(), yuv.size.height(), picture.bits(), picture.bytesPerLine(),
                        yuv.colorSpace);
    return picture;
}

}  // namespace lumivid
