#pragma once

#include <chrono>
#include <functional>

namespace lumivid::test {

// Checks `done` until it holds or `limit` has passed; whether it held. Meanwhile the calling
// thread's Qt events are handled when it is the application's thread, so queued signals, timers
// and the ends of child processes arrive. A safety net for work on other threads or in other
// programs, never a measure of speed: the sanitizers on a busy machine are many times slower, and
// the library makes its pictures on threads of lowered priority that such a machine holds back,
// so the default is generous (it is only ever waited out by a test that fails). Every test waits
// through this one loop.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::minutes(3));

}  // namespace lumivid::test
