#pragma once

#include <memory>

#include <QImage>
#include <QSize>

#include "core/common/error.h"
#include "core/composition/composition_frame_source.h"
#include "core/composition/reel_composition.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

// Turns output times of a composition into finished frames: the map gives the source time,
// the frame source the screen and camera pictures, and the reel's FrameRenderer draws them.
// The editor's player, the exports and the tests all draw through draw(), so the preview and
// the file always agree.
//
// A compositor owns its decoders (use one per consumer, from one thread at a time); the
// renderer may be shared with other compositors and threads.
class ReelCompositor {
public:
    static Result<ReelCompositor> open(const ReelComposition& composition,
                                       std::shared_ptr<const FrameRenderer> renderer, QSize canvas);

    // Draws the frame at `outputSeconds` into `out` (reused when it already has the canvas's
    // size and format). Fails only when the screen movie cannot be decoded.
    Status render(double outputSeconds, QImage& out);
    Result<QImage> render(double outputSeconds);

    QSize canvas() const { return canvas_; }
    const FrameRenderer& renderer() const { return *renderer_; }
    CompositionFrameSource& source() { return source_; }

    // The drawing half alone, for pipelines that decode on one thread and draw on others: the
    // renderer always gets the source time, never the output time. `out` must have the
    // canvas's size.
    static void draw(const FrameRenderer& renderer, const CompositionPictures& pictures, QImage& out);

private:
    ReelCompositor(CompositionFrameSource source, std::shared_ptr<const FrameRenderer> renderer, QSize canvas);

    CompositionFrameSource source_;
    std::shared_ptr<const FrameRenderer> renderer_;
    QSize canvas_;
};

}  // namespace lumivid
