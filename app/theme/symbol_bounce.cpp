#include "app/theme/symbol_bounce.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/polish/animation.h"
#include "app/polish/reduced_motion.h"

namespace lumivid {

SymbolBounce::SymbolBounce(Clock& clock) : progress_(1.0, clock) {}

void SymbolBounce::bounce() {
    if (reducedMotion()) return;
    progress_.jumpTo(0.0);
    progress_.animateTo(1.0, Animation::linear(kDurationS));
}

double SymbolBounce::scale() const {
    const double p = std::clamp(progress_.value(), 0.0, 1.0);
    // Up quickly, then down with a smaller second hop, as a thing dropped onto a table.
    const double first = 0.6;
    if (p < first) return 1.0 + kLift * std::sin(std::numbers::pi * p / first);
    return 1.0 + 0.25 * kLift * std::sin(std::numbers::pi * (p - first) / (1.0 - first));
}

}  // namespace lumivid
