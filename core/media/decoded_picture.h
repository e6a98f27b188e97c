#pragma once

#include <cstdint>
#include <memory>

#include <QImage>
#include <QSize>

#include "core/media/yuv_convert.h"

namespace lumivid {

// A decoded 8-bit 4:2:0 picture left in the decoder's own memory. Drawing reads only the part
// of it that shows and converts that part as it goes, so a large recording drawn small (or
// zoomed into) never becomes a full-size BGRA copy. `owner` keeps the planes alive; the
// decoder gets the memory back for later frames when the last holder lets go.
struct YuvPicture {
    Yuv420Planes<const std::uint8_t> planes;
    QSize size;
    YuvColorSpace colorSpace;
    std::shared_ptr<const void> owner;

    bool isNull() const { return owner == nullptr || size.isEmpty(); }
};

// One decoded picture as the renderer takes it: the decoder's 4:2:0 planes where it could keep
// them, else a BGRA picture (other pixel formats, shrunk or turned movies, stand-ins).
struct DecodedPicture {
    QImage image;  // used when `yuv` is null
    YuvPicture yuv;

    DecodedPicture() = default;
    DecodedPicture(QImage picture) : image(std::move(picture)) {}  // NOLINT: a picture is one
    DecodedPicture(YuvPicture planes) : yuv(std::move(planes)) {}  // NOLINT: so are planes

    bool isNull() const { return yuv.isNull() && image.isNull(); }
    QSize size() const { return yuv.isNull() ? image.size() : yuv.size; }
    // The whole picture as Format_RGB32 (opaque) when it is planes, else `image` itself. For
    // callers that need pixels at hand; drawing does not go through it.
    QImage toImage() const;
};

}  // namespace lumivid
