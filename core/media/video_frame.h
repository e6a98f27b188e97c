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
    // The picture is not the movie's as it was recorded: the decoder made it up in part (it hid
    // damage it found in the movie), or predicted it from a damaged or missing picture since
    // the last whole key frame.
    bool damaged = false;
};

}  // namespace lumivid
