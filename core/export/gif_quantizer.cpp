/*
 * Reduces one frame to an indexed picture for a GIF. libimagequant pulls the frame's rows through
 * readRow, chooses at most 255 colours, and writes one palette index per pixel into the caller's
 * IndexedPicture. Each library handle is held by a unique_ptr with its matching destroy call, so
 * every early return frees what was made.
 */
#include "core/export/gif_quantizer.h"

#include <memory>

#include <libimagequant.h>

namespace lumivid {

namespace {

struct AttrDeleter {
    void operator()(liq_attr* attr) const noexcept { liq_attr_destroy(attr); }
};
struct ImageDeleter {
    void operator()(liq_image* image) const noexcept { liq_image_destroy(image); }
};
struct ResultDeleter {
    void operator()(liq_result* result) const noexcept { liq_result_destroy(result); }
};
using AttrPtr = std::unique_ptr<liq_attr, AttrDeleter>;
using ImagePtr = std::unique_ptr<liq_image, ImageDeleter>;
using QuantResultPtr = std::unique_ptr<liq_result, ResultDeleter>;

constexpr float kFullDithering = 1.0f;
// One entry of the 256 stays free for the unchanged pixels.
constexpr int kGifColours = 255;

Error quantizeFailure(liq_error code) {
    return Error::fromLibrary(ErrorDomain::imageQuant, static_cast<int>(code),
                              "Could not choose the colours of a GIF frame");
}

// Rows are handed to libimagequant as it asks for them, converted from the canvas's BGRA on
// the fly, so no RGBA copy of the frame is made.
void readRow(liq_color rowOut[], int row, int width, void* userInfo) {
    // userInfo is the image handed to liq_image_create_custom; quantize passes only four-byte RGB
    // formats, so each scanline reads as QRgb.
    const auto* frame = static_cast<const QImage*>(userInfo);
    const auto* pixels = reinterpret_cast<const QRgb*>(frame->constScanLine(row));
    for (int x = 0; x < width; ++x) {
        const QRgb p = pixels[x];
        // Alpha is forced to 255, so an ARGB source is treated as opaque; see-through pixels are
        // left to the GIF writer's keep index.
        rowOut[x] = liq_color{static_cast<unsigned char>(qRed(p)), static_cast<unsigned char>(qGreen(p)),
                              static_cast<unsigned char>(qBlue(p)), 255};
    }
}

}  // namespace

Status GifQuantizer::quantize(const QImage& frame, IndexedPicture& into) {
    const QImage* source = &frame;
    QImage converted;
    // Any other format, e.g. RGB888, is converted once because readRow reads four-byte pixels.
    // converted is declared before image, so it outlives the handle that reads it lazily.
    if (frame.format() != QImage::Format_ARGB32_Premultiplied && frame.format() != QImage::Format_RGB32 &&
        frame.format() != QImage::Format_ARGB32) {
        converted = frame.convertToFormat(QImage::Format_RGB32);
        source = &converted;
    }
    AttrPtr attr(liq_attr_create());
    if (!attr) return quantizeFailure(LIQ_OUT_OF_MEMORY);
    liq_set_max_colors(attr.get(), kGifColours);
    ImagePtr image(liq_image_create_custom(attr.get(), readRow, const_cast<QImage*>(source), source->width(),
                                           source->height(), 0.0));
    if (!image) return quantizeFailure(LIQ_OUT_OF_MEMORY);
    liq_result* raw = nullptr;
    const liq_error quantized = liq_image_quantize(image.get(), attr.get(), &raw);
    QuantResultPtr result(raw);
    // Both cases fail: an error code, or an OK code that produced no result.
    if (quantized != LIQ_OK || !result) return quantizeFailure(quantized);
    // Set on the result after quantizing and before remapping, which is where dithering applies.
    liq_set_dithering_level(result.get(), kFullDithering);

    into.width = source->width();
    into.height = source->height();
    // One index byte per pixel, e.g. 640×360 gives 230400 entries; the remap is given this buffer
    // and its size.
    into.pixels.resize(static_cast<std::size_t>(into.width) * static_cast<std::size_t>(into.height));
    const liq_error remapped =
        liq_write_remapped_image(result.get(), image.get(), into.pixels.data(), into.pixels.size());
    if (remapped != LIQ_OK) return quantizeFailure(remapped);
    const liq_palette* palette = liq_get_palette(result.get());
    // A frame with few colours yields fewer than 255 entries; the palette keeps exactly that
    // count.
    into.palette.resize(palette->count);
    for (unsigned i = 0; i < palette->count; ++i) {
        into.palette[i] = {palette->entries[i].r, palette->entries[i].g, palette->entries[i].b};
    }
    return success();
}

}  // namespace lumivid
