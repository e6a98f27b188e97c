#include "platform/screen/screen_frame.h"

#include <cstring>

namespace lumivid {

QImage ScreenFrame::toImage() const {
    if (isNull()) return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    for (int y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint32_t*>(image.scanLine(y));
        const uint8_t* in = pixels + static_cast<ptrdiff_t>(y) * bytesPerLine;
        std::memcpy(out, in, static_cast<size_t>(width) * 4);
        for (int x = 0; x < width; ++x) out[x] |= 0xFF000000u;
    }
    return image;
}

QImage ScreenFrame::view() const {
    if (isNull()) return {};
    // QImage calls back when its last copy is gone, on whichever thread that happens.
    auto* held = new std::shared_ptr<const void>(owner);
    QImage image(
        pixels, width, height, bytesPerLine, QImage::Format_RGB32,
        [](void* info) { delete static_cast<std::shared_ptr<const void>*>(info); }, held);
    // A picture Qt refused never calls back: the buffer would stay out of the pool for good.
    if (image.isNull()) delete held;
    return image;
}

}  // namespace lumivid
