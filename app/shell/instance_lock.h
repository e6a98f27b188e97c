#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <QString>

#include <string>

#include "platform/common/unique_fd.h"

namespace lumivid {

// What a test makes go wrong, as a disk would: the lock file's making or its locking fails with
// `error` (EACCES for a read-only folder seen by root, ENOLCK for a home without locks).
struct InstanceLockFault {
    enum class At { nothing, making, locking };
    At at = At::nothing;
    int error = 0;
};

// Held by the one running Lumivid of a user, for as long as it runs: an exclusive flock on a
// file beside its settings. Every session of the user finds the same file, whatever its runtime
// folder (a login over ssh, `sudo -u`, a second seat), where the instance socket is only found
// by the sessions that share one. The kernel lets go of the lock with the process however that
// ends, so a crash never leaves it behind.
//
// Only a plain file of the user's own is ever locked: a link is not followed, a FIFO, a device
// or a folder is not opened, and another user's file is not used (whoever can replace it could
// hand every start an unlocked file).
class InstanceLock {
public:
    enum class State {
        held,           // this process holds it
        heldByAnother,  // another holder has it (holderOf() tells whether it is a Lumivid)
        unusable,       // the file could not be had (cause() says why); nothing is held
    };

    using Fault = InstanceLockFault;

    // Takes the lock on `file` if nobody holds it, without waiting; its folder is made when
    // absent. `owner`: whose the file must be.
    explicit InstanceLock(const QString& file, uid_t owner = ::geteuid(), Fault fault = {});

    State state() const { return state_; }
    const QString& file() const { return file_; }
    // Why the lock is unusable, in plain words ("it is a symbolic link"), for the log and for
    // the message of a start that cannot run without it.
    const std::string& cause() const { return cause_; }

    // Who holds the lock on `file`, as /proc/locks and /proc/<pid> tell.
    struct Holder {
        enum class Kind {
            unknown,         // none found, or one this process cannot look at
            lumivid,         // a process of this very program: a Lumivid of this user
            anotherProgram,  // something else locked the file
        };
        Kind kind = Kind::unknown;
        pid_t pid = 0;  // 0 when not known
        QString name;   // its program's name, when known
    };
    static Holder holderOf(const QString& file);

    // "Lumivid.lock" in the folder QSettings keeps Lumivid's settings in.
    static QString defaultFile();

private:
    void take(uid_t owner, Fault fault);

    QString file_;
    UniqueFd descriptor_;
    State state_ = State::unusable;
    std::string cause_;
};

}  // namespace lumivid
