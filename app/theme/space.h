#pragma once

#include <QtGlobal>

namespace lumivid {

// Spacing steps, in device-independent pixels.
struct Space {
    Space() = delete;
    static constexpr qreal l = 16.0;
};

}  // namespace lumivid
