#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace lumivid {

// One running Lumivid per user session: the first one listens on a local socket in the
// session's runtime folder; a later one finds it there, asks it to come forward and ends.
//
// Only a socket is ever taken for ours: a folder or a file of the user's at the socket's path is
// left as it is and the next name ("-2", "-3", ...) is used, by every start in the same order, so
// a later start still finds the first. A socket nobody listens on (an instance that ended badly)
// is removed only when it belongs to this user.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The runtime folder's "lumivid-instance".
    static QString defaultSocketPath();

    enum class Claim {
        claimed,       // this process is now the one instance
        handedOver,    // another instance answered and was asked to come forward
        notAnswering,  // another instance is there but did not answer in time
    };
    // How long a later start waits for the running instance's answer.
    static constexpr int kAnswerMs = 3000;

    Claim claim();
    // Waits this long for the answer instead (tests whose first instance surely cannot answer).
    void setAnswerWait(int ms) { answerMs_ = ms; }

    // Where this instance listens (after claimed), or the last place looked at.
    const QString& socketPath() const { return socketPath_; }

signals:
    // A later start asked this instance to come forward.
    void activationRequested();

private:
    // Listens at socketPath_; false when the socket could not be made.
    bool listen();

    int answerMs_ = kAnswerMs;
    QString basePath_;
    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace lumivid
