#pragma once

#include <QString>

#include <string>

namespace lumivid {

// Held by the one running Lumivid of a user, for as long as it runs: an exclusive flock on a
// file beside its settings. Every session of the user finds the same file, whatever its runtime
// folder (a login over ssh, `sudo -u`, a second seat), where the instance socket is only found
// by the sessions that share one. The kernel lets go of the lock with the process however that
// ends, so a crash never leaves it behind.
class InstanceLock {
public:
    enum class State {
        held,           // this process holds it
        heldByAnother,  // another holder has it: a Lumivid of this user runs
        unusable,       // the file could not be had (cause() says why); nothing is held
    };

    // Takes the lock on `file` if nobody holds it, without waiting; its folder is made when absent.
    explicit InstanceLock(const QString& file);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    const QString& file() const { return file_; }
    // Why the lock is unusable, for the log.
    const std::string& cause() const { return cause_; }

    // "Lumivid.lock" in the folder QSettings keeps Lumivid's settings in.
    static QString defaultFile();

private:
    QString file_;
    int descriptor_ = -1;
    State state_ = State::unusable;
    std::string cause_;
};

}  // namespace lumivid
