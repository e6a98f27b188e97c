#pragma once

#include <functional>

namespace pivora {

// Whether the user asked for less motion, as the application tells the kit: the kit stands below
// the desktop's settings and asks the application's own answer. Motion is on until it is told.
class MotionPreference {
public:
    MotionPreference() = delete;

    // Asked afresh on every call, so a change takes effect on the next animation.
    static bool reduced();
    // `reduced` answers from now on; an empty function puts motion back on.
    static void follow(std::function<bool()> reduced);
};

}  // namespace pivora
