/*
 * Sleeps until a host clock time, returning at once when that time has already passed.
 */
#include "e2e/common/waiting.h"

#include <chrono>
#include <thread>

#include "platform/common/host_clock.h"

namespace lumivid::e2e {

void sleepUntil(double hostTime) {
    const double left = hostTime - hostTimeNow();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

}  // namespace lumivid::e2e
