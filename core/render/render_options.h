#pragma once

#include <memory>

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
};

}  // namespace lumivid
