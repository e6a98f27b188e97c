#pragma once

#include <optional>
#include <utility>

#include "app/polish/animation.h"
#include "app/polish/motion.h"
#include "app/polish/reduced_motion.h"

namespace lumivid {

// While one lives, state changes that widgets animate take this animation (the innermost one
// when they nest). Main thread only.
class MotionTransaction {
public:
    explicit MotionTransaction(const Animation& animation);
    ~MotionTransaction();
    MotionTransaction(const MotionTransaction&) = delete;
    MotionTransaction& operator=(const MotionTransaction&) = delete;

    static std::optional<Animation> current();
};

// Runs `body` so that the state it changes animates with the spring, or with the short fade
// when the user asked for less motion (asked afresh on each call). Returns what `body`
// returns; an exception from `body` passes through.
template <typename Body>
decltype(auto) withMotion(Body&& body) {
    const MotionTransaction transaction(reducedMotion() ? Motion::fade() : Motion::spring());
    return std::forward<Body>(body)();
}

}  // namespace lumivid
