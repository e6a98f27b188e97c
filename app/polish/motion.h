#pragma once

#include "app/polish/animation.h"

namespace lumivid {

// The three timings the whole interface moves with.
struct Motion {
    Motion() = delete;
    // State changes: edits, undo and redo, sections opening, pages, toasts.
    static const Animation& spring();
    // Animations bound to one changing value inside a view: chips, tiles, cards.
    static const Animation& snappy();
    // What replaces the spring when the user asked for less motion.
    static const Animation& fade();
};

}  // namespace lumivid
