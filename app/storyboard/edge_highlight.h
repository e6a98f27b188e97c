#pragma once

#include <functional>
#include <optional>

#include "app/polish/animator.h"

namespace lumivid {

// Which scrubber handle is lit (hovered or dragged), by its index in the boundary list, and how
// far its light has come: the newly lit handle brightens while the one before dims, each over
// a short ease-out. `onChange` is told the index of every handle whose light moved.
class EdgeHighlight {
public:
    explicit EdgeHighlight(std::function<void(int index)> onChange);

    std::optional<int> lit() const { return lit_; }
    // 0 for a handle at rest, up to 1 for the lit one.
    double amount(int index) const;

    void light(std::optional<int> index);
    // The lit handle is now known by another index (the boundary list changed under a drag):
    // it keeps its light, with no animation.
    void renumber(int index);

private:
    void frame();

    std::function<void(int)> onChange_;
    std::optional<int> lit_;
    std::optional<int> dimming_;
    Animator litAmount_;
    Animator dimmingAmount_;
};

}  // namespace lumivid
