/*
 * Keeps a stack of animations: each MotionTransaction pushes one when made and pops it when
 * destroyed, and current() reads the top, or none when empty.
 */
#include "app/polish/with_motion.h"

#include <vector>

namespace lumivid {

namespace {

std::vector<Animation>& transactions() {
    static std::vector<Animation> stack;
    return stack;
}

}  // namespace

MotionTransaction::MotionTransaction(const Animation& animation) { transactions().push_back(animation); }

MotionTransaction::~MotionTransaction() { transactions().pop_back(); }

std::optional<Animation> MotionTransaction::current() {
    if (transactions().empty()) {
        return std::nullopt;
    }
    return transactions().back();
}

}  // namespace lumivid
