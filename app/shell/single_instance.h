#pragma once

#include <sys/types.h>

#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <utility>

#include "app/shell/instance_lock.h"

#include "app/hooks/launch_hooks.h"
#include "core/common/error.h"

class QLocalServer;
class QLocalSocket;
class QSocketNotifier;

namespace lumivid {

class InstanceGuard;

// One running Lumivid per user: the first one listens on a local socket in a folder of the
// user's alone (InstanceFolder); a later start finds it there, asks it to come forward and
// ends, and `lumivid --toggle-recording` asks it to start or stop a recording. The socket's
// folder is the session's, so the first instance also holds a lock beside the settings
// (InstanceLock) and a name of the user's in the abstract socket namespace (InstanceGuard): a
// start from another session of the user, which cannot reach the socket, finds them held and
// does not run a second instance. Either one alone is enough for that; a start that can have
// neither, or finds the lock held by a program that is not Lumivid and cannot have the name,
// does not run (cannotGuard), since it could not keep a second one from running beside it.
//
// Only a socket of this user's is ever taken for ours: a folder, a file or another user's socket
// at the socket's path is left as it is and the next name ("-2", "-3", ...) is used, by every
// start in the same order, so a later start still finds the first. A socket of ours nobody
// listens on (an instance that ended badly) is replaced by the next instance.
//
// The running instance answers one request a connection, with one line, and ignores (and logs)
// anything else. Neither side trusts the other further than that: an answer or a request gets a
// few seconds and a few bytes, and a peer that takes more counts as none.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    // An empty socket path: no channel (the automation runs, or no private folder could be had).
    // An empty lock file: no lock (the automation runs, which are separate runs by design).
    explicit SingleInstance(QString socketPath, QString lockFile = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The private folder's "lumivid-instance" (see InstanceFolder::find).
    static Result<QString> defaultSocketPath(const EnvironmentLookup& environment = processEnvironment);

    // What a later start asks the running instance.
    enum class Request {
        show,             // come forward
        toggleRecording,  // start a recording, or stop the one under way, as the hot key does
    };

    enum class Claim {
        claimed,       // this process is now the one instance
        handedOver,    // another instance answered and was asked to come forward
        notAnswering,  // another instance is there but did not answer in time
        // Another instance of this user holds the guard or the lock, and none answers at this
        // session's socket: it runs in another session (another runtime folder).
        runningElsewhere,
        // No instance of this user was found, but this one could not keep a second from running
        // beside it either (problem() says why, in plain words): it does not run.
        cannotGuard,
        // Another Lumivid of this user, with settings of its own, runs on the same library
        // (problem() names it): two would write the same reels, so this one does not run.
        libraryInUse,
    };
    // How long a later start waits for the running instance's whole answer, and how long the
    // running instance waits for a client's request.
    static constexpr int kAnswerMs = 3000;
    // The longest answer and request taken: each is one short word and a line end.
    static constexpr qsizetype kLongestAnswer = 64;
    static constexpr qsizetype kLongestRequest = 64;
    // Clients served at once; a newer one pushes out the oldest.
    static constexpr int kMostClients = 8;

    Claim claim();

    enum class Delivery {
        delivered,     // the running instance did it and said so
        notRunning,    // no instance listens (a socket left by one that ended counts as none)
        notAnswering,  // an instance took the request but did not answer in time
    };
    // Asks the running instance, found as claim() finds it, without ever becoming one.
    Delivery deliver(Request request);

    // Waits this long for the answer instead (tests whose first instance surely cannot answer).
    void setAnswerWait(int ms) { answerMs_ = ms; }
    // Gives a client this long to send its request instead (tests of clients that send none).
    void setRequestWait(int ms) { requestMs_ = ms; }
    // Whose sockets count as ours; this process's user unless a test plays another.
    void setUser(uid_t user) { user_ = user; }
    // Makes the lock file fail as a disk would (tests of read-only folders and homes without locks).
    void setLockFault(InstanceLock::Fault fault) { lockFault_ = fault; }
    // The library folder this instance works on: claim() also holds a guard named for it
    // (InstanceGuard::nameForLibrary), so that one library has one instance whatever the
    // settings folder. Empty (the default): none.
    void guardLibrary(QString folder) { libraryFolder_ = std::move(folder); }

    // Why claim() said cannotGuard: what is wrong and where, in words for the user.
    const QString& problem() const { return problem_; }

    // Where this instance listens (after claimed), or the last place looked at.
    const QString& socketPath() const { return socketPath_; }

signals:
    // A later start asked this instance to come forward.
    void activationRequested();
    // `lumivid --toggle-recording` asked this instance to start or stop a recording.
    void toggleRecordingRequested();

private:
    enum class Reply { unreachable, answered, silent };

    // The n-th name tried, from 1.
    QString nameAt(int n) const;
    Reply ask(const QString& path, Request request) const;
    // claim() as far as the socket goes.
    Claim claimSocket();
    // claim() past the socket: the guard and the lock.
    Claim claimGuards();
    // claim() past those: the library's guard.
    Claim claimLibrary();
    // Listens at socketPath_; false when the socket could not be made.
    bool listen();
    void serve(QLocalSocket* client);
    void read(QLocalSocket* client);
    // Hangs up on a client that is not behaving as ours do, and says why in the log.
    void drop(QLocalSocket* client, const QString& why);
    // Takes `client` off the clients being served.
    void forget(QLocalSocket* client);
    // Runs the request on `line`; false (and a line in the log) for anything it does not know.
    bool answer(QLocalSocket* client, const QByteArray& line);

    int answerMs_ = kAnswerMs;
    int requestMs_ = kAnswerMs;
    uid_t user_;
    QString basePath_;
    QString socketPath_;
    QString lockFile_;
    QString libraryFolder_;
    InstanceLock::Fault lockFault_;
    QString problem_;
    std::unique_ptr<InstanceLock> lock_;
    std::unique_ptr<InstanceGuard> guard_;
    std::unique_ptr<InstanceGuard> libraryGuard_;
    // Let in and out whoever comes to look at the guards; each goes before its guard.
    std::unique_ptr<QSocketNotifier> guardWatch_;
    std::unique_ptr<QSocketNotifier> libraryWatch_;
    // The clients being served, oldest first. Declared before the server, so that it is still
    // here while the server's clients go with it.
    std::deque<QLocalSocket*> clients_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace lumivid
