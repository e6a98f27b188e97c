#pragma once

#include <cstdint>
#include <optional>

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumivid {

// One stream the desktop shares for recording: what the ScreenCast portal's Start and
// OpenPipeWireRemote answer, handed to the PipeWire screen source. `size` and `position` are
// what the portal reports (they may be in the desktop's logical pixels, not the stream's);
// `crop` is the part of the stream's pixels to keep, for an area of a display.
struct ScreenCastStream {
    int pipeWireFd = -1;  // owned by whoever holds it; -1 = the default remote
    uint32_t nodeId = 0;
    QSize size;
    QPoint position;
    std::optional<QRect> crop;
    bool cursorAsMetadata = false;
    bool placed = false;  // the portal said the position (not every portal does)
};

}  // namespace lumivid
