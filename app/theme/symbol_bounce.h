#pragma once

#include "app/polish/animator.h"
#include "app/polish/clock.h"

namespace lumivid {

// A symbol's short hop to draw the eye to news (a render that just finished): it swells and
// settles back to its size. With less motion asked for it stays still. Any widget that paints
// a symbol scales it by scale() about the symbol's centre.
class SymbolBounce {
public:
    explicit SymbolBounce(Clock& clock = Clock::animation());

    void setOnFrame(std::function<void()> onFrame) { progress_.setOnFrame(std::move(onFrame)); }
    // Starts a hop, from the beginning if one is under way.
    void bounce();
    bool isBouncing() const { return progress_.isRunning(); }
    // 1 at rest; larger while the symbol is in the air.
    double scale() const;

    // How much larger the symbol is at the top of its hop.
    static constexpr double kLift = 0.2;
    static constexpr double kDurationS = 0.45;

private:
    Animator progress_;
};

}  // namespace lumivid
