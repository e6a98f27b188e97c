#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace lumivid {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a service manager, a closed terminal) into a
// request to quit, told on the main thread, so the application ends the way Quit ends it: a
// recording finished and registered, the open reel saved. A second signal while that runs ends
// the process at once, as the signal would have.
//
// The handler only writes the signal's number to a socket the event loop watches, which is
// safe in a handler. Unlike blocking the signals in every thread, this leaves the mask of the
// programs the application starts (the file manager, an update's install script) alone: their
// handlers go back to the defaults when they start.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Whether the handlers are in place; without them the signals keep their defaults.
    bool isWatching() const { return watching_; }

signals:
    // The first of the signals arrived; `signal` is its number.
    void quitRequested(int signal);

private:
    void read();

    bool watching_ = false;
    int sockets_[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> notifier_;
    struct sigaction previous_[3] = {};
};

}  // namespace lumivid
