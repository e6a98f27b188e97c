#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace lumivid {

// Turns SIGINT, SIGTERM and SIGHUP into a stop request for a long run (the headless render),
// so that an interrupt ends it the way the Stop button does: the run winds down and removes
// its temporary file instead of dying with it half-written.
//
// No work happens in a signal handler: the signals are blocked in every thread (blockInProcess()
// must run before the process starts any thread, so that all of them inherit the mask) and one
// thread of this object takes them with sigtimedwait. The first signal calls `onSignal` on that
// thread; a second one while the run winds down ends the process at once, as the signal would
// have (a temporary left behind then is removed by the next run writing into its folder).
class SignalStop {
public:
    // Blocks the three signals in the calling thread and every thread it starts later.
    static void blockInProcess();

    explicit SignalStop(std::function<void(int signal)> onSignal);
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;
    ~SignalStop();

    // The first signal taken, or 0.
    int received() const { return received_.load(); }

    // The exit status a shell gives a process ended by `signal`: 128 + its number.
    static int exitStatusOf(int signal) { return 128 + signal; }
    // "SIGINT", "SIGTERM", "SIGHUP", else "signal n".
    static const char* nameOf(int signal);

private:
    void watch(std::stop_token stop);

    std::function<void(int)> onSignal_;
    std::atomic<int> received_{0};
    std::jthread watcher_;
};

}  // namespace lumivid
