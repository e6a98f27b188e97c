#pragma once

#include <QImage>
#include <vector>

#include "core/common/error.h"
#include "core/media/decoded_picture.h"
#include "core/media/ffmpeg_handles.h"
#include "core/media/recycled_pictures.h"

namespace lumivid {

// Turns decoded frames into QImage::Format_ARGB32_Premultiplied pictures. 8-bit 4:2:0 frames
// at their own size go through our own conversion loop; every other pixel format, and any
// frame that must shrink to fit `maxSide`, goes through swscale. Pictures are recycled once
// nobody holds them any more, so steady decoding allocates nothing per frame.
class FrameConverter {
public:
    // maxSide 0 keeps the frame's size; otherwise the picture is shrunk (never enlarged) so
    // that neither side exceeds it, keeping its aspect.
    explicit FrameConverter(int maxSide = 0) : maxSide_(maxSide), pictures_(kUnusedPictures) {}

    Result<QImage> toImage(const AVFrame& frame);

    // The frame as 4:2:0 planes for drawing from, when it is 8-bit 4:2:0 in a colour space our
    // conversion knows: its own planes kept (not copied) when it stays at its size, else planes
    // of their own shrunk to fit `maxSide`, so a giant movie is held at the bounded size and its
    // decoder gets every full-size frame back at once. Otherwise null and toImage() is the way.
    YuvPicture keepPlanes(const AVFrame& frame);

    // The picture size a frame of width x height becomes.
    QSize outputSize(int width, int height) const;

private:
    // Pictures kept for reuse. A consumer holding a few frames (a preview queue, a pipeline)
    // still finds a free one; more would only hold memory.
    static constexpr std::size_t kUnusedPictures = 4;

    Result<QImage> convertWithSwscale(const AVFrame& frame, QSize size);
    YuvPicture shrinkPlanes(const AVFrame& frame, QSize size, YuvColorSpace colorSpace);

    int maxSide_ = 0;
    SwsContextPtr sws_;
    // What sws_ was made for; a change of any of them makes a new context.
    int swsWidth_ = 0;
    int swsHeight_ = 0;
    int swsFormat_ = -1;
    QSize swsOutput_;
    int swsColorSpace_ = -1;
    int swsRange_ = -1;
    RecycledPictures pictures_;
    // The shrinking into planes, apart from sws_: a reader may be asked for both.
    SwsContextPtr planesSws_;
    QSize planesInput_;
    QSize planesOutput_;
};

}  // namespace lumivid
