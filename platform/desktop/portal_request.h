#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include "platform/desktop/file_chooser.h"

class QDBusPendingCallWatcher;

namespace lumivid {

// One question put to the file-chooser portal: which version of it the bus has, then the
// chooser itself, then the answer, which the portal sends as a signal of a request object it
// makes for the question. Lives on the thread that made it, whose event loop brings the replies.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    PortalRequest(FileChooserRequest request, QString token, FileChooser::Answered answered);
    ~PortalRequest() override;
    PortalRequest(const PortalRequest&) = delete;
    PortalRequest& operator=(const PortalRequest&) = delete;
    PortalRequest(PortalRequest&&) = delete;
    PortalRequest& operator=(PortalRequest&&) = delete;

    void start();
    // Takes the chooser off the screen, if the portal has put one up, and drops the answer.
    void close();
    // Inside the answer's call: the request may not be deleted at once.
    bool isAnswering() const { return answering_; }

    // The options of the portal's OpenFile for `request` on a portal of `version`.
    static QVariantMap options(const FileChooserRequest& request, const QString& token, uint version);
    // The path of the request object the portal makes for a question with `token` from the
    // connection named `uniqueName` (":1.42").
    static QString requestPath(const QString& uniqueName, const QString& token);

private slots:
    void responded(uint response, const QVariantMap& results);

private:
    void versionKnown(QDBusPendingCallWatcher* call);
    void opened(QDBusPendingCallWatcher* call);
    void listenAt(const QString& handle);
    void stopListening();
    void finish(FileChooserAnswer answer);

    FileChooserRequest request_;
    QString token_;
    FileChooser::Answered answered_;
    // Where the portal's answer comes from; known before the portal says, so an answer quicker
    // than the reply to OpenFile is not missed.
    QString handle_;
    bool listening_ = false;
    bool done_ = false;
    bool answering_ = false;
};

}  // namespace lumivid
