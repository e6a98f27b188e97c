/*
 * Carries quit signals from the handler to the event loop through a socket pair. The handler
 * writes the signal's number to one end, and a QSocketNotifier on the other end wakes the main
 * thread, where read emits quitRequested. The handler's socket and fired flag are globals shared
 * with it, so only one instance watches per process. The destructor puts back the earlier actions
 * before it closes the sockets.
 */
#include "app/shell/quit_signals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

#include "app/log/app_log.h"

namespace lumivid {

namespace {

// The order here indexes previous_ in the constructor and the destructor.
constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

// Read by the handler, so plain values: the socket it writes to and whether a signal came.
std::atomic<int> handlerSocket{-1};
std::atomic<bool> handlerFired{false};

void onSignal(int signal) {
    // exchange sets the flag and returns its old value in one step, so only the first signal
    // writes; any later one restores the default action and raises the signal again.
    if (handlerFired.exchange(true)) {
        // Asked twice: end now, as the signal's default action would.
        std::signal(signal, SIG_DFL);
        raise(signal);
        return;
    }
    // errno is saved and restored, because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // The socket is non-blocking, so a full buffer makes the write fail rather than hang the
    // handler; the result is ignored.
    [[maybe_unused]] const ssize_t written = ::write(handlerSocket.load(), &number, 1);
    errno = saved;
}

}  // namespace

QuitSignals::QuitSignals(QObject* parent) : QObject(parent) {
    // One watcher per process: the handler has nowhere else to write.
    if (handlerSocket.load() >= 0) {
        qCWarning(shellLog) << "the quit signals are already watched";
        return;
    }
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, sockets_) != 0) {
        qCWarning(shellLog) << "the quit signals cannot be watched: no socket pair, error" << errno;
        return;
    }
    handlerFired = false;
    // The socket is published before the handlers are installed, so a handler never writes to -1
    // while this watcher is being set up.
    handlerSocket = sockets_[0];
    notifier_ = std::make_unique<QSocketNotifier>(sockets_[1], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::read);
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by the handler resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &previous_[i]);
    watching_ = true;
}

QuitSignals::~QuitSignals() {
    if (watching_) {
        for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &previous_[i], nullptr);
        // The handlers are restored before the socket is unpublished and closed.
        handlerSocket = -1;
    }
    notifier_.reset();
    for (int& socket : sockets_) {
        if (socket >= 0) ::close(socket);
        socket = -1;
    }
}

void QuitSignals::read() {
    unsigned char number = 0;
    // The read end is non-blocking, so the loop drains every queued number and stops when none is
    // left.
    while (::read(sockets_[1], &number, 1) == 1) {
        qCInfo(shellLog) << "quitting on signal" << number;
        emit quitRequested(number);
    }
}

}  // namespace lumivid
