#pragma once

#include <functional>

namespace lumivid::e2e {

// Waits for `done` with a generous deadline (the sanitizers make the application slow).
bool waitFor(const std::function<bool()>& done, double seconds = 60);
// Sleeps until the host clock reads `hostTime`.
void sleepUntil(double hostTime);

}  // namespace lumivid::e2e
