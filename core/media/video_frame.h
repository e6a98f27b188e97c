#pragma once

#include <QImage>

#include "core/media/decoded_picture.h"

namespace lumivid {

// One decoded picture of a movie. `image` is QImage::Format_ARGB32_Premultiplied (BGRA in
// memory), opaque unless the movie carries alpha; `timeSeconds` is its presentation time on
// the movie's own timeline.
struct VideoFrame {
    QImage image;
    double timeSeconds = 0;
    // With MovieReaderOptions::keepPlanes, the decoder's own 4:2:0 planes where the frame has
    // them; `image` is then null.
    YuvPicture planes;
    // The decoder made this picture up in part (it hid damage it found in the movie).
    bool damaged = false;
};

}  // namespace lumivid
