/*
 * Builds each shared timing once, on first use, as a function-local static; spring and snappy
 * differ only in their two spring parameters.
 */
#include "app/polish/motion.h"

namespace lumivid {

const Animation& Motion::spring() {
    static const Animation animation = Animation::spring(0.32, 0.86);
    return animation;
}

const Animation& Motion::snappy() {
    static const Animation animation = Animation::spring(0.22, 0.85);
    return animation;
}

const Animation& Motion::fade() {
    static const Animation animation = Animation::easeInOut(0.2);
    return animation;
}

}  // namespace lumivid
