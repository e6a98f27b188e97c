/*
 * Keeps the application's answer in one static function; while none is set, reduced() answers
 * false.
 */
#include "pivora/motion_preference.h"

namespace pivora {

namespace {

std::function<bool()>& answer() {
    static std::function<bool()> reduced;
    return reduced;
}

}  // namespace

bool MotionPreference::reduced() { return answer() && answer()(); }

void MotionPreference::follow(std::function<bool()> reduced) { answer() = std::move(reduced); }

}  // namespace pivora
