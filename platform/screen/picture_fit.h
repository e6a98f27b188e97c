#pragma once

#include <cstdint>

#include <QRect>

namespace lumivid {

// A 32-bit picture in memory, rows `bytesPerLine` apart.
struct PixelView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
};

struct MutablePixelView {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
};

// Where a picture of `source` size lands when fitted into `target`: as large as fits,
// proportions kept, centred.
QRect fittedRect(QSize source, QSize target);

// Draws `source` into `target` fitted (bilinear), black around it. A window that changed
// size during a recording goes through here, so frames keep the size they started with.
void fitPicture(const PixelView& source, const MutablePixelView& target);

}  // namespace lumivid
