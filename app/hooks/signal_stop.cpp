#include "app/hooks/signal_stop.h"

#include <cerrno>
#include <csignal>
#include <ctime>

#include <pthread.h>

namespace lumivid {

namespace {

sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

// How often the watcher looks up from waiting to see whether it should end.
constexpr long kWatchSliceNanoseconds = 100'000'000;

}  // namespace

void SignalStop::blockInProcess() {
    const sigset_t set = stopSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalStop::SignalStop(std::function<void(int)> onSignal)
    : onSignal_(std::move(onSignal)), watcher_([this](std::stop_token stop) { watch(std::move(stop)); }) {}

SignalStop::~SignalStop() {
    watcher_.request_stop();
    if (watcher_.joinable()) watcher_.join();
}

void SignalStop::watch(std::stop_token stop) {
    const sigset_t set = stopSignals();
    // Blocked here too, in case blockInProcess() came late: sigtimedwait only takes blocked ones.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    const timespec slice{0, kWatchSliceNanoseconds};
    while (!stop.stop_requested()) {
        const int signal = sigtimedwait(&set, nullptr, &slice);
        if (signal < 0) continue;  // EAGAIN after a slice, or EINTR
        int none = 0;
        if (received_.compare_exchange_strong(none, signal)) {
            onSignal_(signal);
            continue;
        }
        // Asked twice: end now, as the signal's default action would.
        std::signal(signal, SIG_DFL);
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
        raise(signal);
    }
}

const char* SignalStop::nameOf(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return "a signal";
    }
}

}  // namespace lumivid
