#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace lumivid::test {

// A session bus of the test's own: dbus-daemon with a configuration that starts no service
// (the machine's real portal, if installed, is never activated on it), listening in a folder of
// its own, ended with this object. LUMIVID_TEST_DBUS_DAEMON names the daemon, else PATH has it.
class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool running() const { return !address_.isEmpty(); }
    // What a client connects to ("unix:path=…,guid=…").
    const QString& address() const { return address_; }
    // Why it is not running.
    const QString& failure() const { return failure_; }

private:
    QTemporaryDir folder_;
    QProcess daemon_;
    QString address_;
    QString failure_;
};

}  // namespace lumivid::test
