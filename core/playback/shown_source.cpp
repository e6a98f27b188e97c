/*
 * Converts the held decoded pictures into whole images stamped with their source time.
 */
#include "core/playback/shown_source.h"

namespace lumivid {

SourceFrame ShownSource::frame() const {
    SourceFrame frame;
    frame.screen = pictures.screen.toImage();
    // The camera picture is converted only when the pictures hold one.
    if (pictures.camera) frame.camera = pictures.camera->toImage();
    frame.time = pictures.sourceSeconds;
    return frame;
}

}  // namespace lumivid
