#pragma once

#include <cstdint>
#include <optional>

#include <QPoint>
#include <QRect>
#include <QSize>

namespace lumivid {

// One stream the desktop's screen-cast portal handed out: PipeWire's remote and the node to read.
struct ScreenCastStream { int pipeWireFd = -1; /* owned by whoever holds it; -1 = default remote */ uint32_t nodeId = 0; QSize size; QPoint position; std::optional<QRect> crop; bool cursorAsMetadata = false; };

}  // namespace lumivid
