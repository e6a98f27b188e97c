#pragma once

#include <QImage>

namespace lumivid {

// One decoded picture of a movie. `image` is QImage::Format_ARGB32_Premultiplied (BGRA in
// memory), opaque unless the movie carries alpha; `timeSeconds` is its presentation time on
// the movie's own timeline.
struct VideoFrame {
    QImage image;
    double timeSeconds = 0;
};

}  // namespace lumivid
