#pragma once

#include <string>

#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include "platform/screen_cast/screen_cast_portal.h"

class QDBusConnection;
class QDBusPendingCallWatcher;

namespace lumivid {

// The portal's names on the bus.
namespace screen_cast_bus {
inline constexpr const char* kService = "org.freedesktop.portal.Desktop";
inline constexpr const char* kObject = "/org/freedesktop/portal/desktop";
inline constexpr const char* kScreenCast = "org.freedesktop.portal.ScreenCast";
inline constexpr const char* kRequest = "org.freedesktop.portal.Request";
inline constexpr const char* kSession = "org.freedesktop.portal.Session";
inline constexpr const char* kProperties = "org.freedesktop.DBus.Properties";
}  // namespace screen_cast_bus

// The questions of one ScreenCastPortal session, one after the other: what the portal offers,
// then CreateSession, SelectSources and Start, each answered by a Response signal of a request
// object the portal makes for it, then OpenPipeWireRemote. Then it listens for the session's
// end until closed. Lives on the thread that made it, whose event loop brings the replies.
class ScreenCastHandshake : public QObject {
    Q_OBJECT

public:
    ScreenCastHandshake(ScreenCastPortalSetup setup, ScreenCastRequest request, ScreenCastPortal::Started started,
                        ScreenCastPortal::Ended ended);
    ~ScreenCastHandshake() override;
    ScreenCastHandshake(const ScreenCastHandshake&) = delete;
    ScreenCastHandshake& operator=(const ScreenCastHandshake&) = delete;
    ScreenCastHandshake(ScreenCastHandshake&&) = delete;
    ScreenCastHandshake& operator=(ScreenCastHandshake&&) = delete;

    void start();
    // Closes what the portal holds for this session and drops the callbacks.
    void close();
    // Inside a callback: the handshake may not be deleted at once.
    bool isAnswering() const { return answering_; }

    // The path of the object the portal makes for a request or session with `token` from the
    // connection named `uniqueName` (":1.42"); `kind` is "request" or "session".
    static QString handlePath(const char* kind, const QString& uniqueName, const QString& token);
    // A failure of `code` in the words the user sees.
    static Error failure(ScreenCastCode code, std::string cause);
    // The offer in the ScreenCast interface's properties.
    static ScreenCastOffer offerFrom(const QVariantMap& properties);

private slots:
    void responded(uint response, const QVariantMap& results);
    void sessionClosed(const QVariantMap& details);

private:
    enum class Step { idle, offer, createSession, selectSources, startSession, openRemote, running, done };

    QDBusConnection bus() const;
    void offerKnown(QDBusPendingCallWatcher* call);
    static const char* methodOf(Step step);
    // Puts the question of `step` to the portal, listening at its request object first.
    void ask(Step step, QVariantList arguments, QVariantMap options);
    void asked(Step step, QDBusPendingCallWatcher* call);
    void answered(const QVariantMap& results);
    void openRemote();
    void remoteOpened(QDBusPendingCallWatcher* call);
    void listenForResponse(const QString& handle);
    void stopListeningForResponse();
    void listenForClosed(const QString& session);
    void stopListeningForClosed();
    void answerTimedOut();
    // Ends an unfinished start with `error`, closing what the portal made for it.
    void fail(Error error);
    void finish(Result<ScreenCastGrant> result);
    void closeRequest();
    void closeSession();

    ScreenCastPortalSetup setup_;
    ScreenCastRequest request_;
    ScreenCastPortal::Started started_;
    ScreenCastPortal::Ended ended_;
    Step step_ = Step::idle;
    ScreenCastOffer offer_;
    std::optional<ScreenCastCursor> cursorMode_;
    ScreenCastGrant grant_;
    // Where the open question's answer comes from; known before the portal says, so an answer
    // quicker than the reply to the question is not missed.
    QString requestHandle_;
    QString session_;
    bool listeningForResponse_ = false;
    bool listeningForClosed_ = false;
    bool answering_ = false;
    QTimer answerTimer_;
};

}  // namespace lumivid
