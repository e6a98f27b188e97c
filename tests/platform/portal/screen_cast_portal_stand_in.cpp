/*
 * Plays the desktop portal's ScreenCast interface on a D-Bus connection of its own, served from a
 * dedicated thread, so a test can script each answer through Behaviour and read back what the
 * client asked. The constructor connects under a unique connection name, exports one
 * ScreenCastStandInObject and claims the portal's well-known service name. CreateSession,
 * SelectSources and Start each register a request object, log the call and answer with a Response
 * signal on that request's path. ScreenCastStandInState is shared by the thread-owned objects and
 * the test-side accessors, and its mutex guards every list both sides touch.
 */
#include "tests/platform/portal/screen_cast_portal_stand_in.h"

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace lumivid::test {

// "(ii)": a size or a position.
struct ScreenCastStandInPair {
    int first = 0;
    int second = 0;
};

// One of Start's streams, "(ua{sv})".
struct ScreenCastStandInStream {
    // node is the id handed to the client for its stream; properties holds the size, position and,
    // when set, source_type that Start fills in.
    uint node = 0;
    QVariantMap properties;
};

}  // namespace lumivid::test

// Lets both types travel inside QVariant, which Start's results map and the D-Bus marshalling rely
// on.
Q_DECLARE_METATYPE(lumivid::test::ScreenCastStandInPair)
Q_DECLARE_METATYPE(lumivid::test::ScreenCastStandInStream)

namespace lumivid::test {

// Written as a D-Bus struct of two ints; the reader below takes them back in the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const ScreenCastStandInPair& pair) {
    argument.beginStructure();
    argument << pair.first << pair.second;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ScreenCastStandInPair& pair) {
    argument.beginStructure();
    argument >> pair.first >> pair.second;
    argument.endStructure();
    return argument;
}

// A struct of node and property map; wrapped in a QList it gives Start's streams the signature
// a(ua{sv}).
QDBusArgument& operator<<(QDBusArgument& argument, const ScreenCastStandInStream& stream) {
    argument.beginStructure();
    argument << stream.node << stream.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ScreenCastStandInStream& stream) {
    argument.beginStructure();
    argument >> stream.node >> stream.properties;
    argument.endStructure();
    return argument;
}

namespace {

constexpr const char* kStandInService = "org.freedesktop.portal.Desktop";
constexpr const char* kStandInObject = "/org/freedesktop/portal/desktop";
constexpr const char* kStandInRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kStandInSessionInterface = "org.freedesktop.portal.Session";
// The persist_mode value that Start answers with a restore token, and only when SelectSources
// asked for it.
constexpr uint kStandInPersistUntilRevoked = 2;

void registerStandInTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<ScreenCastStandInPair>();
        qDBusRegisterMetaType<ScreenCastStandInStream>();
        qDBusRegisterMetaType<QList<ScreenCastStandInStream>>();
        return true;
    }();
    (void)registered;
}

}  // namespace

// What the portal's thread and the test's share.
class ScreenCastStandInState {
public:
    ScreenCastStandInState(ScreenCastPortalStandIn::Behaviour behaviour, QString connectionName)
        : behaviour(std::move(behaviour)), connectionName(std::move(connectionName)) {}
    // Closes the socket end kept for the test by the last OpenPipeWireRemote, if one was made.
    ~ScreenCastStandInState() {
        if (remotePeer >= 0) ::close(remotePeer);
    }
    ScreenCastStandInState(const ScreenCastStandInState&) = delete;
    ScreenCastStandInState& operator=(const ScreenCastStandInState&) = delete;

    // Looked up by name on each use, so both the portal's thread and the test's reach the one
    // connection the constructor opened.
    QDBusConnection bus() const { return QDBusConnection(connectionName); }

    // Emits Response on the request path; answer maps grant to 0, cancel to 1 and fail to 2, and a
    // test can send any code through respond.
    void sendResponse(const QString& handle, uint response, const QVariantMap& results) const {
        QDBusMessage signal = QDBusMessage::createSignal(handle, QString::fromLatin1(kStandInRequestInterface),
                                                         QStringLiteral("Response"));
        signal << response << results;
        bus().send(signal);
    }

    // Emits Closed on a session path with empty details, ending the session from the portal's
    // side.
    void sendClosed(const QString& session) const {
        QDBusMessage closed = QDBusMessage::createSignal(session, QString::fromLatin1(kStandInSessionInterface),
                                                         QStringLiteral("Closed"));
        closed << QVariantMap();
        bus().send(closed);
    }

    const ScreenCastPortalStandIn::Behaviour behaviour;
    const QString connectionName;

    // Guards every field below it; behaviour and connectionName are const and read without it.
    mutable std::mutex mutex;
    std::vector<ScreenCastPortalStandIn::Call> calls;
    QStringList closedRequests;
    QStringList closedSessions;
    QStringList sessions;
    QStringList restoreTokens;
    // The persist_mode each session asked for, keyed by session path; Start reads it with
    // operator[], which gives 0 for a session that never selected sources.
    std::map<QString, uint> persistModes;
    // -1 until a socket pair is made; each new pair closes the previous end before storing its
    // own.
    int remotePeer = -1;
};

// The request object the portal makes for each question; Close takes its dialog away.
class ScreenCastStandInRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    ScreenCastStandInRequest(ScreenCastStandInState& state, QString path, QObject* parent)
        : QObject(parent), state_(state), path_(std::move(path)) {}

public slots:
    // Only records the path: no Response is withdrawn, and an answer already queued for this
    // request is still sent.
    void Close() {
        const std::lock_guard lock(state_.mutex);
        state_.closedRequests << path_;
    }

private:
    ScreenCastStandInState& state_;
    QString path_;
};

// A screen-cast session; the application's Close ends it.
class ScreenCastStandInSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    ScreenCastStandInSession(ScreenCastStandInState& state, QString path, QObject* parent)
        : QObject(parent), state_(state), path_(std::move(path)) {}

public slots:
    // Records that the client closed it; unlike endSession, no Closed signal follows.
    void Close() {
        const std::lock_guard lock(state_.mutex);
        state_.closedSessions << path_;
    }

private:
    ScreenCastStandInState& state_;
    QString path_;
};

// QDBusContext gives each slot the calling message, used for the caller's unique name in object
// paths and for error replies.
class ScreenCastStandInObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.ScreenCast")
    Q_PROPERTY(uint version READ version)
    Q_PROPERTY(uint AvailableSourceTypes READ availableSourceTypes)
    Q_PROPERTY(uint AvailableCursorModes READ availableCursorModes)

public:
    explicit ScreenCastStandInObject(std::shared_ptr<ScreenCastStandInState> state) : state_(std::move(state)) {}

    // Exported as D-Bus properties straight from Behaviour, so a client reading version,
    // AvailableSourceTypes or AvailableCursorModes sees exactly what the test set.
    uint version() const { return state_->behaviour.version; }
    uint availableSourceTypes() const { return state_->behaviour.sourceTypes; }
    uint availableCursorModes() const { return state_->behaviour.cursorModes; }

public slots:
    QDBusObjectPath CreateSession(const QVariantMap& options) {
        const QString session = path("session", options.value(QStringLiteral("session_handle_token")).toString());
        auto* made = new ScreenCastStandInSession(*state_, session, this);
        // Exported before any answer goes out, so the client can call Close on the session as soon
        // as it learns the path.
        state_->bus().registerObject(session, made, QDBusConnection::ExportAllSlots);
        {
            const std::lock_guard lock(state_->mutex);
            state_->sessions << session;
        }
        const QString handle = openRequest(QStringLiteral("CreateSession"), session, {}, options);
        // With hangs the method's reply is held back and never sent, so the client's call waits
        // out its own timeout; the session and the call are still recorded.
        if (state_->behaviour.hangs) {
            setDelayedReply(true);
            return {};
        }
        // session_handle goes out as an object path, or as a plain string when the behaviour asks,
        // the other form a client may meet.
        const QVariant named =
            state_->behaviour.sessionHandleAsString ? QVariant(session) : QVariant::fromValue(QDBusObjectPath(session));
        answer(state_->behaviour.createSession, handle, {{QStringLiteral("session_handle"), named}});
        return QDBusObjectPath(handle);
    }

    QDBusObjectPath SelectSources(const QDBusObjectPath& session, const QVariantMap& options) {
        const QString handle = openRequest(QStringLiteral("SelectSources"), session.path(), {}, options);
        {
            const std::lock_guard lock(state_->mutex);
            // Stored before the cursor check, so even a rejected selection leaves its persist mode
            // behind for a later Start.
            state_->persistModes[session.path()] = options.value(QStringLiteral("persist_mode")).toUInt();
        }
        if (options.contains(QStringLiteral("cursor_mode"))) {
            const uint mode = options.value(QStringLiteral("cursor_mode")).toUInt();
            // Exactly one bit set: mode 2 passes, while 0 and 3 fail (3 & 2 is 2, not 0); a single
            // bit the behaviour does not offer fails too.
            const bool oneMode = mode != 0 && (mode & (mode - 1)) == 0;
            if (!oneMode || (mode & state_->behaviour.cursorModes) == 0) {
                // As the real portal does with a mode it did not offer.
                state_->sendClosed(session.path());
                answer(ScreenCastPortalStandIn::Answer::fail, handle, {});
                return QDBusObjectPath(handle);
            }
        }
        answer(state_->behaviour.selectSources, handle, {});
        return QDBusObjectPath(handle);
    }

    QDBusObjectPath Start(const QDBusObjectPath& session, const QString& parentWindow, const QVariantMap& options) {
        const QString handle = openRequest(QStringLiteral("Start"), session.path(), parentWindow, options);
        const ScreenCastPortalStandIn::Behaviour& behaviour = state_->behaviour;
        QVariantMap results;
        // Streams and a token are built only for a grant, since answer drops results for any other
        // outcome.
        if (behaviour.start == ScreenCastPortalStandIn::Answer::grant) {
            QVariantMap properties{
                {QStringLiteral("size"),
                 QVariant::fromValue(ScreenCastStandInPair{behaviour.size.width(), behaviour.size.height()})},
                {QStringLiteral("position"),
                 QVariant::fromValue(ScreenCastStandInPair{behaviour.position.x(), behaviour.position.y()})},
            };
            // Left out entirely when the behaviour has no source type, so a client meets a stream
            // without one.
            if (behaviour.sourceType) properties.insert(QStringLiteral("source_type"), uint(*behaviour.sourceType));
            results.insert(QStringLiteral("streams"),
                           QVariant::fromValue(QList<ScreenCastStandInStream>{{behaviour.nodeId, properties}}));
            const std::lock_guard lock(state_->mutex);
            if (behaviour.version >= 4 && state_->persistModes[session.path()] == kStandInPersistUntilRevoked) {
                const QString token = QStringLiteral("restore-%1").arg(state_->restoreTokens.size() + 1);
                state_->restoreTokens << token;
                results.insert(QStringLiteral("restore_token"), token);
                results.insert(QStringLiteral("persist_mode"), kStandInPersistUntilRevoked);
            }
        }
        answer(behaviour.start, handle, results);
        return QDBusObjectPath(handle);
    }

    QDBusUnixFileDescriptor OpenPipeWireRemote(const QDBusObjectPath& session, const QVariantMap& options) {
        {
            const std::lock_guard lock(state_->mutex);
            // Logged with no request handle, since this method answers in its reply rather than
            // with a Response signal.
            state_->calls.push_back({QStringLiteral("OpenPipeWireRemote"), session.path(), {}, options, {}});
        }
        // The error reply stands in for the normal reply, so the empty descriptor returned next is
        // not sent.
        if (state_->behaviour.refusesRemote) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("no remote for this session"));
            return {};
        }
        int remote = -1;
        // A test-supplied openRemote gives the descriptor; otherwise a socket pair is made and its
        // other end kept as remotePeer for the test to inspect.
        if (state_->behaviour.openRemote) {
            remote = state_->behaviour.openRemote();
        } else {
            int ends[2] = {-1, -1};
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
                sendErrorReply(QDBusError::Failed, QStringLiteral("no socket pair"));
                return {};
            }
            remote = ends[0];
            const std::lock_guard lock(state_->mutex);
            if (state_->remotePeer >= 0) ::close(state_->remotePeer);
            state_->remotePeer = ends[1];
        }
        // The descriptor sent is a copy; this one is done with.
        const QDBusUnixFileDescriptor handed(remote);
        if (remote >= 0) ::close(remote);
        return handed;
    }

private:
    // The caller's unique name loses its leading colon and has its dots turned into underscores:
    // caller :1.42 with token t1 gives /org/freedesktop/portal/desktop/request/1_42/t1.
    QString path(const char* kind, const QString& token) const {
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/") + QLatin1String(kind) + QLatin1Char('/') + sender +
               QLatin1Char('/') + token;
    }

    // The request object is a child of this object and is deleted with it; the call is logged
    // under the lock with its handle, which the slot then returns.
    QString openRequest(const QString& method, const QString& session, const QString& parentWindow,
                        const QVariantMap& options) {
        const QString handle = path("request", options.value(QStringLiteral("handle_token")).toString());
        auto* request = new ScreenCastStandInRequest(*state_, handle, this);
        state_->bus().registerObject(handle, request, QDBusConnection::ExportAllSlots);
        const std::lock_guard lock(state_->mutex);
        state_->calls.push_back({method, session, parentWindow, options, handle});
        return handle;
    }

    void answer(ScreenCastPortalStandIn::Answer answer, const QString& handle, const QVariantMap& results) {
        using Answer = ScreenCastPortalStandIn::Answer;
        // never leaves the request open with no Response; a test can still answer it later through
        // respond.
        if (answer == Answer::never) return;
        const uint response = answer == Answer::grant ? 0 : answer == Answer::cancel ? 1 : 2;
        const QVariantMap given = answer == Answer::grant ? results : QVariantMap();
        // Captures the shared state and every value by copy, so it can run after this slot has
        // returned.
        const auto respond = [state = state_, handle, response, given] {
            state->sendResponse(handle, response, given);
        };
        // Sends Response while the slot is still running, so the signal reaches the client ahead
        // of the reply that names the request.
        if (state_->behaviour.answersBeforeReply) {
            respond();
        } else {
            // After the slot has returned, and so after its reply has gone.
            QMetaObject::invokeMethod(this, respond, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<ScreenCastStandInState> state_;
};

ScreenCastPortalStandIn::ScreenCastPortalStandIn(const QString& address, Behaviour behaviour) {
    static std::atomic<int> made{0};
    connectionName_ = QStringLiteral("lumivid-screen-cast-stand-in-%1").arg(++made);
    registerStandInTypes();
    state_ = std::make_shared<ScreenCastStandInState>(std::move(behaviour), connectionName_);
    QDBusConnection bus = QDBusConnection::connectToBus(address, connectionName_);
    // Returns before any object or thread exists; the destructor then has only the connection to
    // drop.
    if (!bus.isConnected()) return;
    thread_.setObjectName(QStringLiteral("screen-cast stand-in"));
    // Made before its thread starts, so the thread sees it whole (and the thread sanitizer knows).
    object_ = new ScreenCastStandInObject(state_);
    object_->moveToThread(&thread_);
    thread_.start();
    // Without ScreenCast nothing is exported, but the service name is still claimed, giving a
    // desktop portal that lacks the interface.
    const bool exported = !state_->behaviour.hasScreenCast ||
                          bus.registerObject(QString::fromLatin1(kStandInObject), object_,
                                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    registered_ = exported && bus.registerService(QString::fromLatin1(kStandInService));
}

ScreenCastPortalStandIn::~ScreenCastPortalStandIn() {
    QDBusConnection bus(connectionName_);
    // Gives up the service name first, so clients stop finding the portal before its object goes.
    if (bus.isConnected()) bus.unregisterService(QString::fromLatin1(kStandInService));
    if (object_) {
        // Deleted on its own thread as that ends, with the requests and sessions it made.
        object_->deleteLater();
        thread_.quit();
        // Waited for before disconnecting, so no slot on the thread is still using the connection
        // when it is dropped.
        thread_.wait();
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

// Returns a copy taken under the lock, so the test can read it while the portal's thread keeps
// appending.
std::vector<ScreenCastPortalStandIn::Call> ScreenCastPortalStandIn::calls() const {
    const std::lock_guard lock(state_->mutex);
    return state_->calls;
}

// Built from a single snapshot of calls, in the order they arrived.
QStringList ScreenCastPortalStandIn::methods() const {
    QStringList methods;
    for (const Call& call : calls()) methods << call.method;
    return methods;
}

QStringList ScreenCastPortalStandIn::closedRequests() const {
    const std::lock_guard lock(state_->mutex);
    return state_->closedRequests;
}

QStringList ScreenCastPortalStandIn::closedSessions() const {
    const std::lock_guard lock(state_->mutex);
    return state_->closedSessions;
}

QStringList ScreenCastPortalStandIn::sessions() const {
    const std::lock_guard lock(state_->mutex);
    return state_->sessions;
}

QStringList ScreenCastPortalStandIn::restoreTokens() const {
    const std::lock_guard lock(state_->mutex);
    return state_->restoreTokens;
}

int ScreenCastPortalStandIn::remotePeer() const {
    const std::lock_guard lock(state_->mutex);
    return state_->remotePeer;
}

// Closes the newest session from the portal's side and does nothing if none was made; the path is
// copied out so the signal goes without holding the lock.
void ScreenCastPortalStandIn::endSession() {
    QString session;
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->sessions.isEmpty()) return;
        session = state_->sessions.back();
    }
    state_->sendClosed(session);
}

// Lets a test send any Response itself, for example to a request that Answer::never left
// unanswered.
void ScreenCastPortalStandIn::respond(const QString& handle, uint response, const QVariantMap& results) {
    state_->sendResponse(handle, response, results);
}

}  // namespace lumivid::test

#include "screen_cast_portal_stand_in.moc"
