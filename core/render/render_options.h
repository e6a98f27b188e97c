#pragma once

#include <memory>

#include <QRectF>

#include "core/render/frame_shadow.h"
#include "core/render/layer_cache.h"

namespace lumivid {

// Whether the recording fits inside the content area or is cropped to fill it.
enum class FillMode { fit, fill };

// How a renderer draws, apart from the reel's settings.
struct RenderOptions {
    RenderOptions() = default;
    // Most callers choose only the fill.
    RenderOptions(FillMode fillMode) : fill(fillMode) {}  // NOLINT: implicit on purpose
    RenderOptions(FillMode fillMode, std::shared_ptr<LayerCache> cache) : fill(fillMode), layers(std::move(cache)) {}

    FillMode fill = FillMode::fit;
    // Where the renderer keeps and finds its drawn layers. Renderers that share one reuse each
    // other's layers (the preview after a change of the look, the Look previews); none gives
    // the renderer a cache of its own.
    std::shared_ptr<LayerCache> layers;
    // The frame's shadow is put together from pieces; the whole blur is there to compare with.
    ShadowDrawing shadow = ShadowDrawing::ninePiece;
    // A part of the canvas, in fractions of its width and height, that the camera bubble stays
    // out of: where it would cover it, the bubble moves along its side of the canvas (up from a
    // bottom corner, down from a top one) until it clears it. The library's thumbnails keep the
    // corner of their length badge free this way. Empty: the bubble sits in its corner.
    QRectF cameraClear;
};

}  // namespace lumivid
