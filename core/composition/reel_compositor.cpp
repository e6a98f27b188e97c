/*
 * Turns output times into finished canvas-sized frames. open builds a frame source over the
 * composition at the renderer's source size; render asks that source for the pictures at a time
 * and hands them to draw, which gives the renderer the source seconds rather than the output time.
 * The returning render wraps the in-place one around a fresh image.
 */
#include "core/composition/reel_compositor.h"

namespace lumivid {

Result<ReelCompositor> ReelCompositor::open(const ReelComposition& composition,
                                            std::shared_ptr<const FrameRenderer> renderer, QSize canvas) {
    auto source = CompositionFrameSource::open(composition, renderer->sourceSize());
    if (!source) return source.error();
    return ReelCompositor(std::move(*source), std::move(renderer), canvas);
}

ReelCompositor::ReelCompositor(CompositionFrameSource source, std::shared_ptr<const FrameRenderer> renderer,
                               QSize canvas)
    : source_(std::move(source)), renderer_(std::move(renderer)), canvas_(canvas) {}

void ReelCompositor::draw(const FrameRenderer& renderer, const CompositionPictures& pictures, QImage& out) {
    // A camera picture that is absent goes to the renderer as null, so it draws the screen alone.
    const DecodedPicture* camera = pictures.camera ? &*pictures.camera : nullptr;
    renderer.render(pictures.screen, camera, pictures.sourceSeconds, out);
}

Status ReelCompositor::render(double outputSeconds, QImage& out) {
    // Pictures are fetched before `out` is touched, so a failed decode leaves the caller's image
    // as it was.
    auto pictures = source_.picturesAt(outputSeconds);
    if (!pictures) return pictures.error();
    if (out.size() != canvas_ || out.format() != QImage::Format_ARGB32_Premultiplied) {
        out = QImage(canvas_, QImage::Format_ARGB32_Premultiplied);
    }
    draw(*renderer_, *pictures, out);
    return success();
}

Result<QImage> ReelCompositor::render(double outputSeconds) {
    // Starts empty, so the in-place render always allocates a new canvas-sized image here.
    QImage out;
    if (auto drawn = render(outputSeconds, out); !drawn) return drawn.error();
    return out;
}

}  // namespace lumivid
