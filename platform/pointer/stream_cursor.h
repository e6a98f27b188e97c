#pragma once

#include <cstdint>

#include <QPoint>

namespace lumivid {

// How the pointer comes with a screen cast's picture, as the portal numbers the modes.
enum class ScreenCastCursor : uint32_t {
    hidden = 1,    // not at all
    embedded = 2,  // drawn into the picture by the desktop
    metadata = 4,  // beside the picture, in the stream's metadata, for our renderer to draw
};

// The pointer as a screen-cast stream describes it beside its pictures, when the desktop
// leaves it out of them. Positions are in the stream's pixels, origin at the top-left of the
// whole stream picture (before any crop), as the compositor gives them.
struct StreamCursor {
    double hostTime = 0.0;  // the host time of the buffer that told it
    QPoint position;        // where the pointer points (its hot spot)
    QPoint hotspot;         // from the pointer picture's top-left to its hot spot
    bool visible = true;    // false while the desktop shows no pointer over the stream

    bool operator==(const StreamCursor&) const = default;
    // The same pointer drawn in the same place, whenever it was told.
    bool samePlace(const StreamCursor& other) const {
        return position == other.position && hotspot == other.hotspot && visible == other.visible;
    }
};

}  // namespace lumivid
