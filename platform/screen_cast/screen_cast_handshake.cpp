/*
 * Drives one screen-cast request through the desktop's portal over D-Bus. It first reads the
 * portal's ScreenCast properties, then asks CreateSession, SelectSources and Start in turn, each
 * answered by a Response signal on a request path, and finally asks OpenPipeWireRemote for a
 * PipeWire descriptor. step_ records the question in flight, and every reply, signal and timer
 * checks it so that stale or late answers are dropped. Any failure closes the open request and
 * session and reports once through started_; a session the portal closes after the grant is
 * reported through ended_. answering_ is raised whenever outside callbacks run.
 */
#include "platform/screen_cast/screen_cast_handshake.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QRandomGenerator>

#include "platform/common/platform_log.h"
#include "platform/screen_cast/screen_cast_backend.h"

namespace lumivid {

namespace {

// Kept until the user takes it back in the desktop's settings, so the chooser is not shown again
// at every recording.
constexpr uint kPersistUntilRevoked = 2;

QString screenCastToken() {
    // The last part of an object path on the bus: unique among this connection's questions.
    return QStringLiteral("lumivid_") + QString::number(QRandomGenerator::global()->generate64(), 16);
}

std::string screenCastBusError(const QDBusError& error) {
    return (error.name() + QStringLiteral(": ") + error.message()).toStdString();
}

bool screenCastCallTimedOut(const QDBusError& error) {
    // Both the bus's no-reply and timeout errors become timedOut for the caller; every other bus
    // error is treated as unavailable or failed.
    return error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout;
}

// A "(ii)" of the portal's answers: a size or a position.
std::optional<std::pair<int, int>> screenCastPair(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    // Any other shape gives none, so a missing or malformed size or position leaves the stream's
    // defaults.
    if (argument.currentSignature() != QLatin1String("(ii)")) return std::nullopt;
    int first = 0;
    int second = 0;
    argument.beginStructure();
    argument >> first >> second;
    argument.endStructure();
    return std::pair{first, second};
}

// Start's "streams", `a(ua{sv})`: each a PipeWire node and what the portal says of it. A portal
// older than version 3 does not say which kind each is: then it is the kind asked for, or a
// display when both were.
std::optional<std::vector<ScreenCastGrant::Source>> screenCastSources(const QVariant& value, ScreenCastSources asked,
                                                                      ScreenCastCursor cursorMode) {
    if (value.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentSignature() != QLatin1String("a(ua{sv})")) return std::nullopt;
    // Used only when the portal names no type: asking for monitor|window gives monitor, asking for
    // window alone gives window.
    const ScreenCastSource unnamed =
        asked == ScreenCastSource::window ? ScreenCastSource::window : ScreenCastSource::monitor;
    std::vector<ScreenCastGrant::Source> sources;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint node = 0;
        QVariantMap properties;
        argument.beginStructure();
        argument >> node >> properties;
        argument.endStructure();
        ScreenCastGrant::Source source;
        source.stream.nodeId = node;
        // Every stream carries the one cursor mode chosen for the session.
        source.stream.cursorAsMetadata = cursorMode == ScreenCastCursor::metadata;
        if (const auto size = screenCastPair(properties.value(QStringLiteral("size"))))
            source.stream.size = QSize(size->first, size->second);
        if (const auto position = screenCastPair(properties.value(QStringLiteral("position")))) {
            source.stream.position = QPoint(position->first, position->second);
            // placed tells a real position of (0, 0) apart from no position at all.
            source.stream.placed = true;
        }
        const QVariant type = properties.value(QStringLiteral("source_type"));
        // A value that is present is cast as it stands, without checking it against the known
        // kinds.
        source.type = type.isValid() ? static_cast<ScreenCastSource>(type.toUInt()) : unnamed;
        sources.push_back(std::move(source));
    }
    argument.endArray();
    return sources;
}

// The session handle of CreateSession's answer: an object path, which portals have also sent
// as a plain string.
QString screenCastSessionHandle(const QVariant& value) {
    // Both forms give the same path text, so either can be compared with session_.
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    return value.toString();
}

}  // namespace

// general and failed keep the default message; the cause carries the detail for the log.
Error ScreenCastHandshake::failure(ScreenCastCode code, std::string cause) {
    const char* message = "The desktop couldn’t start screen recording.";
    switch (code) {
        case ScreenCastCode::unavailable: message = "This desktop doesn’t let applications record the screen."; break;
        case ScreenCastCode::refused: message = "The desktop did not allow screen recording."; break;
        case ScreenCastCode::timedOut: message = "The desktop didn’t answer when asked to record the screen."; break;
        case ScreenCastCode::ended: message = "The desktop ended the screen recording."; break;
        case ScreenCastCode::noStream: message = "The desktop’s screen-sharing portal did not start the stream."; break;
        case ScreenCastCode::general:
        case ScreenCastCode::failed: break;
    }
    return Error(code, message, std::move(cause));
}

ScreenCastHandshake::ScreenCastHandshake(ScreenCastPortalSetup setup, ScreenCastRequest request,
                                         ScreenCastPortal::Started started, ScreenCastPortal::Ended ended)
    : setup_(std::move(setup)), request_(std::move(request)), started_(std::move(started)), ended_(std::move(ended)) {
    // One answer timer is reused for each question; it is restarted by asked and stopped by
    // responded, fail and close.
    answerTimer_.setSingleShot(true);
    connect(&answerTimer_, &QTimer::timeout, this, &ScreenCastHandshake::answerTimedOut);
}

ScreenCastHandshake::~ScreenCastHandshake() { close(); }

// Builds the path the portal will use for a handle, e.g. unique name ":1.42" with token
// "lumivid_ab" gives "/org/freedesktop/portal/desktop/request/1_42/lumivid_ab": the leading colon
// is dropped and dots become underscores.
QString ScreenCastHandshake::handlePath(const char* kind, const QString& uniqueName, const QString& token) {
    QString sender = uniqueName.startsWith(QLatin1Char(':')) ? uniqueName.mid(1) : uniqueName;
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/") + QLatin1String(kind) + QLatin1Char('/') + sender +
           QLatin1Char('/') + token;
}

ScreenCastOffer ScreenCastHandshake::offerFrom(const QVariantMap& properties) {
    ScreenCastOffer offer;
    // A missing property reads as 0, so a reply without "version" is later taken as no ScreenCast
    // interface.
    offer.version = properties.value(QStringLiteral("version")).toUInt();
    offer.sources = ScreenCastSources::fromInt(properties.value(QStringLiteral("AvailableSourceTypes")).toUInt());
    offer.cursorModes = ScreenCastCursors::fromInt(properties.value(QStringLiteral("AvailableCursorModes")).toUInt());
    return offer;
}

QDBusConnection ScreenCastHandshake::bus() const {
    return setup_.busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(setup_.busName);
}

const char* ScreenCastHandshake::methodOf(Step step) {
    switch (step) {
        case Step::createSession: return "CreateSession";
        case Step::selectSources: return "SelectSources";
        case Step::startSession: return "Start";
        case Step::openRemote: return "OpenPipeWireRemote";
        case Step::idle:
        case Step::offer:
        case Step::running:
        case Step::done: break;
    }
    // Steps that ask no ScreenCast method fall through to "GetAll", which then appears only in log
    // and error text.
    return "GetAll";
}

void ScreenCastHandshake::start() {
    // Set before anything else, so that offerKnown accepts the reply and close() can still turn it
    // away.
    step_ = Step::offer;
    QDBusConnection connection = bus();
    if (!connection.isConnected()) {
        // Never before start() returns: callers count on the answer coming later.
        QMetaObject::invokeMethod(
            this, [this] { fail(failure(ScreenCastCode::unavailable, "no session bus")); }, Qt::QueuedConnection);
        return;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(screen_cast_bus::kService, screen_cast_bus::kObject,
                                                      screen_cast_bus::kProperties, QStringLiteral("GetAll"));
    ask << QString::fromLatin1(screen_cast_bus::kScreenCast);
    // The call timeout is given to Qt in milliseconds; the watcher is parented to the handshake
    // and deleted in offerKnown.
    auto* call =
        new QDBusPendingCallWatcher(connection.asyncCall(ask, static_cast<int>(setup_.callTimeout.count())), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &ScreenCastHandshake::offerKnown);
}

void ScreenCastHandshake::offerKnown(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    // close() or fail() set the step to done, so a reply arriving after them is ignored.
    if (step_ != Step::offer) return;
    const QDBusPendingReply<QVariantMap> reply = *call;
    if (reply.isError()) {
        fail(failure(screenCastCallTimedOut(reply.error()) ? ScreenCastCode::timedOut : ScreenCastCode::unavailable,
                     "no screen-cast portal: " + screenCastBusError(reply.error())));
        return;
    }
    offer_ = offerFrom(reply.value());
    if (offer_.version == 0) {
        fail(failure(ScreenCastCode::unavailable, "the portal has no ScreenCast interface"));
        return;
    }
    // No overlap between what was asked and what is offered: e.g. asking for window alone where
    // only monitor is offered gives the single-window message.
    if (!(request_.sources & offer_.sources)) {
        const bool windowsOnly = request_.sources == ScreenCastSource::window;
        fail(Error(ScreenCastCode::unavailable,
                   windowsOnly ? "This desktop can’t record a single window; record its display or an area instead."
                               : "This desktop can’t record a display.",
                   "asked for sources " + std::to_string(request_.sources.toInt()) + ", the portal offers " +
                       std::to_string(offer_.sources.toInt())));
        return;
    }
    // May be none, in which case SelectSources is sent without a cursor_mode and Start's streams
    // are marked hidden.
    cursorMode_ = offer_.cursorModeToAsk();
    const QString sessionToken = screenCastToken();
    // Heard from the start: the portal may end the session before it has said it made it.
    listenForClosed(handlePath("session", bus().baseService(), sessionToken));
    ask(Step::createSession, {}, {{QStringLiteral("session_handle_token"), sessionToken}});
}

void ScreenCastHandshake::ask(Step step, QVariantList arguments, QVariantMap options) {
    // Set before the question goes out, so that asked and responded recognise its answers.
    step_ = step;
    const QString token = screenCastToken();
    options.insert(QStringLiteral("handle_token"), token);
    QDBusConnection connection = bus();
    // Listens before sending, because the Response signal can arrive before the method's reply.
    listenForResponse(handlePath("request", connection.baseService(), token));
    QDBusMessage question =
        QDBusMessage::createMethodCall(screen_cast_bus::kService, screen_cast_bus::kObject,
                                       screen_cast_bus::kScreenCast, QString::fromLatin1(methodOf(step)));
    // The portal methods take their options dictionary as the last argument.
    arguments.append(options);
    question.setArguments(arguments);
    auto* call =
        new QDBusPendingCallWatcher(connection.asyncCall(question, static_cast<int>(setup_.callTimeout.count())), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, step](QDBusPendingCallWatcher* finished) { asked(step, finished); });
}

void ScreenCastHandshake::asked(Step step, QDBusPendingCallWatcher* call) {
    call->deleteLater();
    // Answered already (the answer may come before the reply to the question), or over.
    if (step_ != step) return;
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        fail(failure(screenCastCallTimedOut(reply.error()) ? ScreenCastCode::timedOut : ScreenCastCode::failed,
                     std::string(methodOf(step)) + " failed: " + screenCastBusError(reply.error())));
        return;
    }
    const QString handle = reply.value().path();
    // The returned handle overrides the predicted one whenever they differ.
    if (handle != requestHandle_) {
        // A portal older than the tokens names the request itself.
        stopListeningForResponse();
        listenForResponse(handle);
    }
    // The session and the sources need no one; the chooser waits for the user.
    const std::optional<std::chrono::milliseconds> wait =
        step == Step::startSession ? setup_.chooserTimeout : std::optional(setup_.answerTimeout);
    if (wait) answerTimer_.start(*wait);
}

void ScreenCastHandshake::responded(uint response, const QVariantMap& results) {
    // Only the three request steps await a Response; anything else is a late or foreign signal.
    if (step_ != Step::createSession && step_ != Step::selectSources && step_ != Step::startSession) return;
    answerTimer_.stop();
    // Answered: nothing of the request is left to close.
    stopListeningForResponse();
    requestHandle_.clear();
    const std::string method = methodOf(step_);
    // By the portal's convention 0 is success, 1 is a user cancel, and any other value means the
    // request ended otherwise.
    if (response == 1) {
        fail(failure(ScreenCastCode::refused, method + " was cancelled"));
        return;
    }
    if (response != 0) {
        std::string cause = method + " ended with response " + std::to_string(response);
        // The user chose what to share, or had chosen before: what failed is the desktop's
        // backend starting the stream, and the user needs to know which one to look at.
        fail(step_ == Step::startSession
                 ? portalDidNotStream(ScreenCastCode::failed, screenCastBackendName(setup_.busName), std::move(cause))
                 : failure(ScreenCastCode::failed, std::move(cause)));
        return;
    }
    answered(results);
}

void ScreenCastHandshake::answered(const QVariantMap& results) {
    switch (step_) {
        case Step::createSession: {
            const QString session = screenCastSessionHandle(results.value(QStringLiteral("session_handle")));
            if (session.isEmpty()) {
                fail(failure(ScreenCastCode::failed, "CreateSession gave no session"));
                return;
            }
            // session_ holds the path predicted in offerKnown; if the portal returned a different
            // one, the Closed listener moves to it, and session_ with it.
            if (session != session_) {
                stopListeningForClosed();
                listenForClosed(session);
            }
            // types is the intersection of asked and offered sources; multiple false asks for one
            // source only.
            QVariantMap options{{QStringLiteral("types"), (request_.sources & offer_.sources).toInt()},
                                {QStringLiteral("multiple"), false}};
            // A mode the portal does not offer would end the session.
            if (cursorMode_) options.insert(QStringLiteral("cursor_mode"), static_cast<uint>(*cursorMode_));
            // The persist mode and the saved restore token are sent only to portals that can
            // remember a choice; an empty or absent loader sends no token.
            if (offer_.remembersChoice()) {
                options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
                const QString token = setup_.tokens.load ? setup_.tokens.load() : QString();
                if (!token.isEmpty()) options.insert(QStringLiteral("restore_token"), token);
            }
            // session_ now equals the session returned above, since listenForClosed stored it.
            ask(Step::selectSources, {QVariant::fromValue(QDBusObjectPath(session_))}, options);
            return;
        }
        case Step::selectSources:
            // Start takes the session, the parent window identifier and an empty options map.
            ask(Step::startSession, {QVariant::fromValue(QDBusObjectPath(session_)), request_.parentWindow}, {});
            return;
        case Step::startSession: {
            const ScreenCastCursor cursorMode = cursorMode_.value_or(ScreenCastCursor::hidden);
            auto sources = screenCastSources(results.value(QStringLiteral("streams")), request_.sources, cursorMode);
            // A missing, malformed or empty streams list is treated as the backend not starting
            // the stream.
            if (!sources || sources->empty()) {
                fail(portalDidNotStream(ScreenCastCode::failed, screenCastBackendName(setup_.busName),
                                        "Start gave no streams"));
                return;
            }
            grant_.sources = std::move(*sources);
            grant_.cursorMode = cursorMode;
            if (offer_.remembersChoice() && setup_.tokens.save) {
                // Saved even when empty: the token sent has been used up, and a portal that gives
                // none has not been allowed to remember.
                answering_ = true;
                // The save callback may close or fail this handshake; the step check below stops
                // the handshake from going on after that.
                setup_.tokens.save(results.value(QStringLiteral("restore_token")).toString());
                answering_ = false;
                if (step_ != Step::startSession) return;
            }
            openRemote();
            return;
        }
        case Step::idle:
        case Step::offer:
        case Step::openRemote:
        case Step::running:
        case Step::done: return;
    }
}

void ScreenCastHandshake::openRemote() {
    step_ = Step::openRemote;
    QDBusConnection connection = bus();
    // OpenPipeWireRemote answers with a file descriptor, which a connection without descriptor
    // passing cannot receive.
    if (!connection.connectionCapabilities().testFlag(QDBusConnection::UnixFileDescriptorPassing)) {
        fail(failure(ScreenCastCode::failed, "the bus connection cannot pass file descriptors"));
        return;
    }
    QDBusMessage open =
        QDBusMessage::createMethodCall(screen_cast_bus::kService, screen_cast_bus::kObject,
                                       screen_cast_bus::kScreenCast, QString::fromLatin1(methodOf(Step::openRemote)));
    open << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap();
    auto* call =
        new QDBusPendingCallWatcher(connection.asyncCall(open, static_cast<int>(setup_.callTimeout.count())), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &ScreenCastHandshake::remoteOpened);
}

void ScreenCastHandshake::remoteOpened(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (step_ != Step::openRemote) return;
    const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
    if (reply.isError()) {
        fail(failure(screenCastCallTimedOut(reply.error()) ? ScreenCastCode::timedOut : ScreenCastCode::failed,
                     "OpenPipeWireRemote failed: " + screenCastBusError(reply.error())));
        return;
    }
    // The reply's descriptor goes with the reply: this one is ours.
    const int remote = reply.value().isValid() ? ::fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 0) : -1;
    if (remote < 0) {
        fail(failure(ScreenCastCode::failed,
                     std::string("OpenPipeWireRemote gave no usable descriptor: ") + std::strerror(errno)));
        return;
    }
    // grant_ now owns the duplicate and hands it to the caller with the grant.
    grant_.pipeWire.reset(remote);
    step_ = Step::running;
    // front() cannot be empty here: the Start step failed on an empty source list.
    const ScreenCastGrant::Source& first = grant_.sources.front();
    qCInfo(lcPlatform, "screen cast granted: node %u (%d × %d), %zu source(s), cursor mode %u", first.stream.nodeId,
           first.stream.size.width(), first.stream.size.height(), grant_.sources.size(),
           static_cast<uint>(grant_.cursorMode));
    finish(std::move(grant_));
}

void ScreenCastHandshake::sessionClosed(const QVariantMap& /*details*/) {
    if (step_ == Step::idle || step_ == Step::done) return;
    // Gone on the portal's side: nothing of it is left to close.
    stopListeningForClosed();
    session_.clear();
    // A close during setup is a failure reported through started_; only a close after the grant
    // goes to ended_.
    if (step_ != Step::running) {
        fail(failure(ScreenCastCode::failed, "the portal closed the session while it was being set up"));
        return;
    }
    step_ = Step::done;
    // Taken out and cleared before the call, so it can run at most once even if the callback
    // closes this handshake.
    const ScreenCastPortal::Ended ended = std::move(ended_);
    ended_ = {};
    qCInfo(lcPlatform, "the desktop ended the screen cast");
    answering_ = true;
    if (ended) ended(failure(ScreenCastCode::ended, "the portal closed the session"));
    answering_ = false;
}

void ScreenCastHandshake::answerTimedOut() {
    // A timer that fires after its step has been answered is ignored.
    if (step_ != Step::createSession && step_ != Step::selectSources && step_ != Step::startSession) return;
    fail(failure(ScreenCastCode::timedOut, std::string(methodOf(step_)) + " was not answered in time"));
}

void ScreenCastHandshake::listenForResponse(const QString& handle) {
    requestHandle_ = handle;
    // From any sender: the path holds this connection's own name and a token of its own.
    listeningForResponse_ = bus().connect(QString(), requestHandle_, screen_cast_bus::kRequest,
                                          QStringLiteral("Response"), this, SLOT(responded(uint, QVariantMap)));
    if (!listeningForResponse_)
        qCWarning(lcPlatform, "cannot hear the screen-cast portal's answer at %s", qUtf8Printable(requestHandle_));
}

void ScreenCastHandshake::stopListeningForResponse() {
    if (!listeningForResponse_) return;
    // Cleared first, so a second call does nothing, whichever path calls it.
    listeningForResponse_ = false;
    bus().disconnect(QString(), requestHandle_, screen_cast_bus::kRequest, QStringLiteral("Response"), this,
                     SLOT(responded(uint, QVariantMap)));
}

void ScreenCastHandshake::listenForClosed(const QString& session) {
    session_ = session;
    // Stores the path before connecting, so a failed connect still leaves session_ for
    // closeSession to close.
    listeningForClosed_ = bus().connect(QString(), session_, screen_cast_bus::kSession, QStringLiteral("Closed"), this,
                                        SLOT(sessionClosed(QVariantMap)));
    if (!listeningForClosed_)
        qCWarning(lcPlatform, "cannot hear the end of the screen-cast session %s", qUtf8Printable(session_));
}

void ScreenCastHandshake::stopListeningForClosed() {
    if (!listeningForClosed_) return;
    listeningForClosed_ = false;
    bus().disconnect(QString(), session_, screen_cast_bus::kSession, QStringLiteral("Closed"), this,
                     SLOT(sessionClosed(QVariantMap)));
}

void ScreenCastHandshake::closeRequest() {
    stopListeningForResponse();
    // The listener goes even when no handle is known; Close is sent only for a known request.
    if (requestHandle_.isEmpty()) return;
    // Takes the chooser off the screen, if the portal has put one up.
    bus().send(QDBusMessage::createMethodCall(screen_cast_bus::kService, requestHandle_, screen_cast_bus::kRequest,
                                              QStringLiteral("Close")));
    requestHandle_.clear();
}

void ScreenCastHandshake::closeSession() {
    stopListeningForClosed();
    if (session_.isEmpty()) return;
    // Closes the portal's session, which ends any stream started from it.
    bus().send(QDBusMessage::createMethodCall(screen_cast_bus::kService, session_, screen_cast_bus::kSession,
                                              QStringLiteral("Close")));
    session_.clear();
}

void ScreenCastHandshake::close() {
    answerTimer_.stop();
    // Drops both callbacks first, so a closed handshake answers nobody.
    started_ = {};
    ended_ = {};
    closeRequest();
    closeSession();
    step_ = Step::done;
}

void ScreenCastHandshake::fail(Error error) {
    // A user's refusal is logged at info level, everything else as a warning.
    if (error.is(ScreenCastCode::refused)) {
        qCInfo(lcPlatform, "screen cast: %s", error.describe().c_str());
    } else {
        qCWarning(lcPlatform, "screen cast: %s", error.describe().c_str());
    }
    answerTimer_.stop();
    closeRequest();
    closeSession();
    step_ = Step::done;
    // Once failed, the handshake reports only through started_, never through ended_.
    ended_ = {};
    finish(std::move(error));
}

void ScreenCastHandshake::finish(Result<ScreenCastGrant> result) {
    // Taken out and cleared, so only the first finish reaches the caller; later calls find nothing
    // to call.
    const ScreenCastPortal::Started started = std::move(started_);
    started_ = {};
    // The answer may drop what owns this handshake, which then deletes it only later.
    answering_ = true;
    if (started) started(std::move(result));
    answering_ = false;
}

}  // namespace lumivid
