#pragma once

#include <QtGlobal>

namespace lumivid {

// Corner radii, in device-independent pixels.
struct Radius {
    Radius() = delete;
    static constexpr qreal control = 6.0;
    static constexpr qreal card = 10.0;
};

}  // namespace lumivid
