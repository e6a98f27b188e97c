#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

namespace lumivid {

// One running Lumivid per user session: the first one listens on a local socket in the
// session's runtime folder; a later one finds it there, asks it to come forward and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    explicit SingleInstance(QString socketPath = defaultSocketPath(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The runtime folder's "lumivid-instance".
    static QString defaultSocketPath();

    // True when this process is now the one instance; false when another one answered (it has
    // been asked to come forward). A socket left behind by a crashed instance is taken over.
    bool claim();

    const QString& socketPath() const { return socketPath_; }

signals:
    // A later start asked this instance to come forward.
    void activationRequested();

private:
    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace lumivid
