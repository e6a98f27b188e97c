#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

namespace lumivid::test {

class ScreenCastStandInState;
class ScreenCastStandInObject;

// The desktop's screen-cast portal as a test wants it: org.freedesktop.portal.Desktop with the
// ScreenCast interface, on a bus connection of its own and a thread of its own (the desktop's
// portal is another client of the bus, and answers while the application waits), answering as
// told. It behaves as the real one where the application could go wrong: a request's answer
// comes from the request object named by the caller's token, a pointer mode it does not offer
// ends the session, and a restore token is handed out only where asked to persist.
class ScreenCastPortalStandIn {
public:
    enum class Answer { grant, cancel, fail, never };

    struct Behaviour {
        // False: the service is on the bus, but without the ScreenCast interface.
        bool hasScreenCast = true;
        uint32_t version = 4;
        uint32_t sourceTypes = 1 | 2;      // displays and windows
        uint32_t cursorModes = 1 | 2 | 4;  // hidden, embedded, metadata
        Answer createSession = Answer::grant;
        Answer selectSources = Answer::grant;
        Answer start = Answer::grant;
        bool refusesRemote = false;
        // Never replies to CreateSession, as a portal whose back end is stuck.
        bool hangs = false;
        // Each answer goes out before the reply to its question, as a quick portal's may.
        bool answersBeforeReply = false;
        // CreateSession's session handle as a string, as portals have sent it.
        bool sessionHandleAsString = false;
        // The one stream a grant hands out.
        uint32_t nodeId = 42;
        QSize size{1920, 1080};
        QPoint position{0, 0};
        // None: left out, as before version 3.
        std::optional<uint32_t> sourceType = 1;
        // Opens the remote a grant hands out; the stand-in closes what it returns once sent.
        // Empty: one end of a socket pair, whose other end is remotePeer().
        std::function<int()> openRemote;
    };

    // One question the portal was asked.
    struct Call {
        QString method;
        QString session;
        QString parentWindow;
        QVariantMap options;
        QString handle;  // its request object
    };

    // Registers on the bus at `address`.
    ScreenCastPortalStandIn(const QString& address, Behaviour behaviour);
    // Leaves the bus.
    ~ScreenCastPortalStandIn();
    ScreenCastPortalStandIn(const ScreenCastPortalStandIn&) = delete;
    ScreenCastPortalStandIn& operator=(const ScreenCastPortalStandIn&) = delete;

    bool registered() const { return registered_; }

    std::vector<Call> calls() const;
    // The methods asked, in order.
    QStringList methods() const;
    // Request objects the application closed.
    QStringList closedRequests() const;
    // Sessions the application closed.
    QStringList closedSessions() const;
    // The sessions made, in order.
    QStringList sessions() const;
    // Restore tokens handed out, in order.
    QStringList restoreTokens() const;
    // The other end of the last socket pair handed out as a remote; -1 before.
    int remotePeer() const;

    // Ends the newest session from the desktop's side, as when the user stops sharing.
    void endSession();
    // Answers the request at `handle` now, as a late portal would.
    void respond(const QString& handle, uint response, const QVariantMap& results = {});

private:
    QString connectionName_;
    std::shared_ptr<ScreenCastStandInState> state_;
    QThread thread_;
    ScreenCastStandInObject* object_ = nullptr;
    bool registered_ = false;
};

}  // namespace lumivid::test
