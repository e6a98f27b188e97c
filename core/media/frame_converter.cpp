/*
 * Turns decoded FFmpeg frames into premultiplied BGRA QImages, or into 4:2:0 plane sets for
 * drawing from. An 8-bit 4:2:0 frame tagged BT.709, BT.601 (BT.470BG or SMPTE 170M) or untagged,
 * at its own size, goes through convertYuv420ToBgra into a recycled picture. Every other format or
 * colour space, and any frame that must shrink, goes through a cached swscale context to BGRA.
 * keepPlanes either takes a new reference to the frame's buffers or shrinks them into a fresh
 * YUV420P frame with a second cached context, so the two paths never rebuild each other's context.
 */
#include "core/media/frame_converter.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/media/ffmpeg_support.h"
#include "core/media/yuv_convert.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace lumivid {

namespace {

// Full range when the frame is tagged with JPEG range, or when its format is YUVJ420P, whose
// format alone means full range even without a tag.
bool isFullRange(const AVFrame& frame) {
    return frame.color_range == AVCOL_RANGE_JPEG || frame.format == AV_PIX_FMT_YUVJ420P;
}

// Untagged video follows the usual player convention: HD sizes are BT.709, smaller ones
// BT.601 (which is also what FFmpeg's own RGB -> YUV uses when it tags nothing).
bool looksHd(const AVFrame& frame) { return frame.width >= 1280 || frame.height >= 720; }

// Gives the range and matrix for the own conversion loop. It returns null for any format other
// than 8-bit planar 4:2:0, and for any tagged matrix other than BT.709, BT.470BG or SMPTE 170M;
// the last two share BT.601's coefficients.
std::optional<YuvColorSpace> ownConversionFor(const AVFrame& frame) {
    if (frame.format != AV_PIX_FMT_YUV420P && frame.format != AV_PIX_FMT_YUVJ420P) {
        return std::nullopt;
    }
    YuvColorSpace space;
    space.range = isFullRange(frame) ? YuvRange::full : YuvRange::limited;
    switch (frame.colorspace) {
        case AVCOL_SPC_BT709: space.matrix = YuvMatrix::bt709; break;
        case AVCOL_SPC_BT470BG:
        case AVCOL_SPC_SMPTE170M: space.matrix = YuvMatrix::bt601; break;
        // Untagged video is sized up instead: 1920x1080 gives BT.709 and 640x480 gives BT.601.
        // Because the test uses "or", even a 1280x400 strip counts as HD.
        case AVCOL_SPC_UNSPECIFIED: space.matrix = looksHd(frame) ? YuvMatrix::bt709 : YuvMatrix::bt601; break;
        default: return std::nullopt;  // BT.2020 and the rest: swscale knows them
    }
    return space;
}

// Maps the frame's tag to swscale's coefficient table. Untagged or unknown tags fall back on the
// same size test as ownConversionFor, so untagged video looks alike on both paths.
int swsColorSpaceOf(const AVFrame& frame) {
    switch (frame.colorspace) {
        case AVCOL_SPC_BT709: return SWS_CS_ITU709;
        case AVCOL_SPC_BT470BG: return SWS_CS_ITU601;
        case AVCOL_SPC_SMPTE170M: return SWS_CS_SMPTE170M;
        case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
        case AVCOL_SPC_FCC: return SWS_CS_FCC;
        case AVCOL_SPC_BT2020_NCL:
        case AVCOL_SPC_BT2020_CL: return SWS_CS_BT2020;
        default: return looksHd(frame) ? SWS_CS_ITU709 : SWS_CS_ITU601;
    }
}

// A format with no descriptor counts as opaque.
bool hasAlpha(int format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

}  // namespace

// Shrinks by the longer side and rounds the other. For example, 1920x1080 with maxSide_ 640 gives
// scale 1/3 and 640x360. Each side stays at least 1, so a 10000x1 strip with maxSide_ 100 becomes
// 100x1, not 100x0.
QSize FrameConverter::outputSize(int width, int height) const {
    const int longer = std::max(width, height);
    if (maxSide_ <= 0 || longer <= maxSide_) return {width, height};
    const double scale = static_cast<double>(maxSide_) / longer;
    return {std::max(1, static_cast<int>(std::lround(width * scale))),
            std::max(1, static_cast<int>(std::lround(height * scale)))};
}

YuvPicture FrameConverter::keepPlanes(const AVFrame& frame) {
    // An empty picture tells the caller to use toImage() instead; so does a format or colour space
    // the own loop does not know.
    if (frame.width <= 0 || frame.height <= 0) return {};
    const auto own = ownConversionFor(frame);
    if (!own) return {};
    if (const QSize size = outputSize(frame.width, frame.height); size != QSize(frame.width, frame.height)) {
        return shrinkPlanes(frame, size, *own);
    }
    // A new reference to the same buffers: the decoder reuses them once every holder is done.
    std::shared_ptr<AVFrame> kept(av_frame_clone(&frame), [](AVFrame* held) { av_frame_free(&held); });
    // av_frame_clone returns null when out of memory.
    if (!kept) return {};
    YuvPicture picture;
    // These pointers stay valid only while `owner` holds the clone.
    picture.planes = {kept->data[0],     kept->data[1],     kept->data[2],
                      kept->linesize[0], kept->linesize[1], kept->linesize[2]};
    picture.size = QSize(frame.width, frame.height);
    picture.colorSpace = *own;
    picture.owner = std::move(kept);
    return picture;
}

YuvPicture FrameConverter::shrinkPlanes(const AVFrame& frame, QSize size, YuvColorSpace colorSpace) {
    const QSize input(frame.width, frame.height);
    // The context is rebuilt only when the input or output size changes.
    if (!planesSws_ || planesInput_ != input || planesOutput_ != size) {
        // Both sides are the same 4:2:0 layout: swscale only shrinks each plane, the levels stay
        // as they were (the range is said to be the same on both sides), and the colour space
        // travels with the picture.
        planesSws_.reset(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format),
                                        size.width(), size.height(), AV_PIX_FMT_YUV420P, SWS_AREA | SWS_ACCURATE_RND,
                                        nullptr, nullptr, nullptr));
        if (!planesSws_) return {};
        const int range = colorSpace.range == YuvRange::full ? 1 : 0;
        // The same coefficients and range go on both sides. Brightness is 0, and contrast and
        // saturation are 1 << 16, which is 1.0 in 16.16 fixed point, so the levels pass through
        // unchanged.
        const int* coefficients = sws_getCoefficients(swsColorSpaceOf(frame));
        sws_setColorspaceDetails(planesSws_.get(), coefficients, range, coefficients, range, 0, 1 << 16, 1 << 16);
        planesInput_ = input;
        planesOutput_ = size;
    }
    // The shrunk frame owns buffers of its own. The full-size frame is not referenced afterwards,
    // so its buffers go back to the decoder.
    std::shared_ptr<AVFrame> shrunk(av_frame_alloc(), [](AVFrame* held) { av_frame_free(&held); });
    if (!shrunk) return {};
    shrunk->format = AV_PIX_FMT_YUV420P;
    shrunk->width = size.width();
    shrunk->height = size.height();
    // An alignment of 0 lets FFmpeg choose the alignment for the planes.
    if (av_frame_get_buffer(shrunk.get(), 0) < 0) return {};
    // sws_scale returns the height it wrote; zero or less means failure.
    if (sws_scale(planesSws_.get(), frame.data, frame.linesize, 0, frame.height, shrunk->data, shrunk->linesize) <= 0)
        return {};
    YuvPicture picture;
    picture.planes = {shrunk->data[0],     shrunk->data[1],     shrunk->data[2],
                      shrunk->linesize[0], shrunk->linesize[1], shrunk->linesize[2]};
    picture.size = size;
    picture.colorSpace = colorSpace;
    picture.owner = std::move(shrunk);
    return picture;
}

Result<QImage> FrameConverter::toImage(const AVFrame& frame) {
    // A frame without a size is refused before outputSize, which would otherwise scale from a zero
    // side.
    if (frame.width <= 0 || frame.height <= 0) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EINVAL), "The decoded frame has no size");
    }
    const QSize size = outputSize(frame.width, frame.height);
    const auto own = ownConversionFor(frame);
    // The own loop only converts at the frame's own size; any shrinking goes to swscale.
    if (!own || size != QSize(frame.width, frame.height)) return convertWithSwscale(frame, size);

    // The recycled picture comes back null only when a new one cannot be allocated.
    QImage image = pictures_.take(size);
    if (image.isNull()) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(ENOMEM), "No memory for a decoded frame");
    }
    const Yuv420Planes<const std::uint8_t> planes{frame.data[0],     frame.data[1],     frame.data[2],
                                                  frame.linesize[0], frame.linesize[1], frame.linesize[2]};
    // The conversion writes straight into the image with its own stride, so rows padded by QImage
    // are respected.
    convertYuv420ToBgra(planes, frame.width, frame.height, image.bits(), image.bytesPerLine(), *own);
    return image;
}

Result<QImage> FrameConverter::convertWithSwscale(const AVFrame& frame, QSize size) {
    const int colorSpace = swsColorSpaceOf(frame);
    const int range = isFullRange(frame) ? 1 : 0;
    // The cache key is all six inputs; a change in any one of them makes a new context.
    if (!sws_ || swsWidth_ != frame.width || swsHeight_ != frame.height || swsFormat_ != frame.format ||
        swsOutput_ != size || swsColorSpace_ != colorSpace || swsRange_ != range) {
        const bool shrinking = size != QSize(frame.width, frame.height);
        // Area averaging is what keeps shrunk screen text from aliasing.
        const int flags = (shrinking ? SWS_AREA : SWS_BILINEAR) | SWS_ACCURATE_RND;
        sws_.reset(sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), size.width(),
                                  size.height(), AV_PIX_FMT_BGRA, flags, nullptr, nullptr, nullptr));
        if (!sws_) {
            const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame.format));
            return Error::fromLibrary(
                ErrorDomain::ffmpeg, AVERROR(ENOSYS),
                std::string("Frames in pixel format ") + (name ? name : "unknown") + " cannot be converted");
        }
        const int* coefficients = sws_getCoefficients(colorSpace);
        // The output side takes default coefficients and full range (1), since the RGB is full
        // range.
        sws_setColorspaceDetails(sws_.get(), coefficients, range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                                 1 << 16);
        swsWidth_ = frame.width;
        swsHeight_ = frame.height;
        swsFormat_ = frame.format;
        swsOutput_ = size;
        swsColorSpace_ = colorSpace;
        swsRange_ = range;
    }

    const bool alpha = hasAlpha(frame.format);
    // swscale writes straight alpha; such frames are premultiplied afterwards, others are
    // opaque and already premultiplied.
    QImage image = alpha ? QImage(size, QImage::Format_ARGB32) : QImage(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(ENOMEM), "No memory for a decoded frame");
    }
    // BGRA is one packed plane, so the other three pointers are null with a stride of 0.
    std::uint8_t* target[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    const int rows = sws_scale(sws_.get(), frame.data, frame.linesize, 0, frame.height, target, targetStride);
    if (rows <= 0) {
        return Error::fromLibrary(ErrorDomain::ffmpeg, AVERROR(EINVAL), "A decoded frame could not be converted");
    }
    // Straight-alpha pixels are premultiplied in place, so every image returned is
    // ARGB32_Premultiplied.
    if (alpha) image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}  // namespace lumivid
