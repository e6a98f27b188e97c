#pragma once

#include <sys/types.h>

#include <QString>

#include <string>

#include "platform/common/unique_fd.h"

namespace lumivid {

// The one running Lumivid's second mark, which needs no file: a Unix socket in the abstract
// namespace, listening under a name made of the user's id and the settings folder. Such names
// belong to the machine's network namespace, not to a session, so every session of the user
// sees it; the kernel lets go of it with the process however that ends; and no file, folder or
// disk can spoil it. It stands in for InstanceLock where the lock file cannot be used (a
// read-only folder, a link, a home on a disk without locks).
//
// An abstract name has no owner or permissions: any process of any user may take it first. So a
// taken name counts as a running Lumivid of this user only when the process listening there is
// this user's (SO_PEERCRED); another user's is left alone and said to be in the way.
class InstanceGuard {
public:
    enum class State {
        held,        // this process listens there now
        heldByOurs,  // a process of this user listens there: a Lumivid of this user runs
        unusable,    // it cannot be had (cause() says why): another user's process has the name,
                     // or no socket could be made
    };

    // Takes the name `name` (without the abstract namespace's leading zero byte) if it is free.
    // `user`: whose holder counts as ours.
    InstanceGuard(const QString& name, uid_t user);

    State state() const { return state_; }
    const QString& name() const { return name_; }
    // The process that holds the name, when another one does and it could be told (else 0).
    pid_t holder() const { return holder_; }
    // Why it is unusable, in plain words, for the log and the message.
    const std::string& cause() const { return cause_; }

    // The listening socket, while held: readable when someone has come to look (a later start).
    int descriptor() const { return listener_.get(); }
    // Lets in and hangs up on everyone who came to look, so that they never fill its queue.
    void dismissVisitors() const;

    // "lumivid-guard-<uid>-<hash of the lock file's folder>": the user's, and only as wide as
    // the lock, so that Lumivids with settings folders of their own (the tests', a second
    // $XDG_CONFIG_HOME) each keep their own.
    static QString nameFor(const QString& lockFile, uid_t user);
    // "lumivid-library-<uid>-<hash of the library folder>": held by the one Lumivid of the user
    // that uses that library, whatever its settings folder, so that two with settings folders
    // of their own (a second $XDG_CONFIG_HOME) never run on one library.
    static QString nameForLibrary(const QString& libraryFolder, uid_t user);

    // How many visitors may wait at once before the running one has let them in and out.
    static constexpr int kQueue = 16;

private:
    QString name_;
    UniqueFd listener_;
    State state_ = State::unusable;
    pid_t holder_ = 0;
    std::string cause_;
};

}  // namespace lumivid
