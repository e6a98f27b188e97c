/*
 * Drives the ScreenCast portal over a private QtDBus connection to a given bus address. Calls that
 * answer through a Request object go through request(). It subscribes to the Response signal at
 * the path it can predict, makes the call, then spins Qt's event loop until onResponse stores the
 * answer or the wait runs out. createSession sets the session handle that selectSources, start,
 * openPipeWireRemote and closeSession pass in turn, so it must come first. A failure leaves its
 * text in error_ and shows as false, nullopt or -1.
 */
#include "portal_screen_cast.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QThread>

namespace lumivid::test {

namespace {

// The portal's well-known bus name, object path and ScreenCast interface.
const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
// The user takes long with a chooser; the desk's backend asks nobody.
constexpr int kAnswerMs = 20000;

// A session handle may arrive as an object path or as a plain string; both give its text.
QString pathText(const QVariant& value) {
    return value.canConvert<QDBusObjectPath>() ? value.value<QDBusObjectPath>().path() : value.toString();
}

// Start's streams are an array of structures, each a node id and a property map. A missing "size"
// leaves the size invalid, and a missing "source_type" gives 0.
std::vector<PortalStream> readStreams(const QVariant& value) {
    std::vector<PortalStream> streams;
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        PortalStream stream;
        QVariantMap properties;
        argument.beginStructure();
        argument >> stream.node >> properties;
        argument.endStructure();
        if (properties.contains("size")) {
            // The size is itself a structure of two ints, width then height.
            const auto size = properties.value("size").value<QDBusArgument>();
            int width = 0;
            int height = 0;
            size.beginStructure();
            size >> width >> height;
            size.endStructure();
            stream.size = QSize(width, height);
        }
        stream.sourceType = properties.value("source_type").toUInt();
        streams.push_back(stream);
    }
    argument.endArray();
    return streams;
}

}  // namespace

// The connection's name includes the object's address, so that two instances alive at once each
// get a connection of their own.
PortalScreenCast::PortalScreenCast(const QString& busAddress)
    : connectionName_(QStringLiteral("lumivid-test-portal-%1").arg(reinterpret_cast<quintptr>(this))),
      bus_(QDBusConnection::connectToBus(busAddress, connectionName_)) {}

// Closes the session only if one was made and the portal has not closed it already. Then it drops
// its own handle before disconnecting the named connection.
PortalScreenCast::~PortalScreenCast() {
    if (!session_.isEmpty() && !sessionClosed_) closeSession();
    bus_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(connectionName_);
}

// Always false, so callers can write `return failed(...)` or `ok || failed(...)`.
bool PortalScreenCast::failed(const QString& why) {
    error_ = why;
    return false;
}

// Properties.Get answers with a variant inside a variant, which is unwrapped here. Any error gives
// an empty QVariant, which reads as 0.
QVariant PortalScreenCast::property(const QString& name) const {
    QDBusMessage get = QDBusMessage::createMethodCall(
        kPortalService, kPortalPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kScreenCast << name;
    const QDBusMessage reply = bus_.call(get, QDBus::Block, kAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().front().value<QDBusVariant>().variant();
}

std::optional<QVariantMap> PortalScreenCast::request(const QString& method, QVariantList arguments,
                                                     QVariantMap options) {
    if (!bus_.isConnected()) {
        failed("not connected to the desk's bus: " + bus_.lastError().message());
        return std::nullopt;
    }
    // The Request object's path follows from our name and the token, so its answer is listened
    // for before the call, which it could otherwise overtake.
    const QString token = QStringLiteral("lumivid_test_%1").arg(++tokens_);
    // A unique name such as ":1.42" loses its colon and has its dots made underscores, giving
    // "1_42". The request path is then
    // /org/freedesktop/portal/desktop/request/1_42/lumivid_test_3.
    QString sender = bus_.baseService().mid(1);
    sender.replace('.', '_');
    const QString requestPath = kPortalPath + "/request/" + sender + "/" + token;
    bus_.connect(QString(), requestPath, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                 this, SLOT(onResponse(uint, QVariantMap)));
    // The portal builds the Request path from this token, matching the path listened on.
    options.insert("handle_token", token);
    arguments << options;
    // Cleared so that an earlier call's answer cannot be taken for this one.
    response_.reset();
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        failed(method + ": " + reply.errorMessage());
        return std::nullopt;
    }
    QElapsedTimer waited;
    waited.start();
    // Polls rather than blocks: processEvents delivers the Response signal to onResponse, and the
    // short sleep keeps the wait from spinning.
    while (!response_ && waited.elapsed() < kAnswerMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    // Unsubscribed whatever came, so a late Response on this path lands nowhere.
    bus_.disconnect(QString(), requestPath, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    if (!response_) {
        failed(method + ": no answer within " + QString::number(kAnswerMs / 1000) + " s");
        return std::nullopt;
    }
    // Any code other than 0 fails, and the code stays readable through lastResponse().
    if (response_->first != 0) {
        failed(method + QStringLiteral(": answered %1 (1 refused, 2 ended otherwise)").arg(response_->first));
        return std::nullopt;
    }
    return response_->second;
}

// Stores the answer for request()'s wait loop to find.
void PortalScreenCast::onResponse(uint response, const QVariantMap& results) { response_.emplace(response, results); }

void PortalScreenCast::onSessionClosed(const QVariantMap&) { sessionClosed_ = true; }

// The session token is the same for every instance; the portal answers with the handle in
// session_handle.
bool PortalScreenCast::createSession() {
    const auto results =
        request("CreateSession", {}, {{"session_handle_token", QStringLiteral("lumivid_test_session")}});
    if (!results) return false;
    session_ = pathText(results->value("session_handle"));
    if (session_.isEmpty()) return failed("CreateSession: no session handle");
    // The portal may end the session itself, for example when it is ended from the desktop, and
    // this records that.
    bus_.connect(QString(), session_, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"), this,
                 SLOT(onSessionClosed(QVariantMap)));
    return true;
}

bool PortalScreenCast::selectSources(const QVariantMap& options) {
    return request("SelectSources", {QVariant::fromValue(QDBusObjectPath(session_))}, options).has_value();
}

// The empty string is the parent window argument. The streams are parsed out, and the rest of the
// answer is kept in started_.
bool PortalScreenCast::start() {
    const auto results = request("Start", {QVariant::fromValue(QDBusObjectPath(session_)), QString()}, {});
    if (!results) return false;
    streams_ = readStreams(results->value("streams"));
    started_ = *results;
    started_.remove("streams");
    // True only with at least one stream; otherwise it fails with its own message.
    return !streams_.empty() || failed("Start: no streams");
}

// OpenPipeWireRemote answers directly, not through a Request, so it is a plain blocking call.
int PortalScreenCast::openPipeWireRemote() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariantMap{};
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        failed("OpenPipeWireRemote: " + reply.errorMessage());
        return -1;
    }
    // The message's descriptor closes with it; the caller gets one of its own.
    const auto descriptor = reply.arguments().front().value<QDBusUnixFileDescriptor>();
    // dup gives the caller its own descriptor, or -1 when the reply's descriptor is invalid.
    return descriptor.isValid() ? dup(descriptor.fileDescriptor()) : -1;
}

// Close is a method of the session object itself, at the path createSession stored.
bool PortalScreenCast::closeSession() {
    const QDBusMessage call = QDBusMessage::createMethodCall(
        kPortalService, session_, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close"));
    const QDBusMessage reply = bus_.call(call, QDBus::Block, kAnswerMs);
    return reply.type() == QDBusMessage::ReplyMessage || failed("Close: " + reply.errorMessage());
}

}  // namespace lumivid::test
