/*
 * Runs the portal's public side: start() replaces any earlier handshake with a new
 * ScreenCastHandshake, which it keeps only through a QPointer, and stop() closes that handshake
 * and frees it now, or later on the event loop when it is inside one of its own callbacks. probe()
 * asks the portal's properties with a blocking D-Bus call. The offer's choice of pointer mode and
 * the grant's hand-over of its stream sit here too.
 */
#include "platform/screen_cast/screen_cast_portal.h"

#include <string>
#include <utility>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

#include "platform/screen_cast/screen_cast_handshake.h"

namespace lumivid {

// Tries metadata, then embedded, then hidden, and returns the first one the offer's flags hold;
// with no flags set it returns none.
std::optional<ScreenCastCursor> ScreenCastOffer::cursorModeToAsk() const {
    for (const ScreenCastCursor mode :
         {ScreenCastCursor::metadata, ScreenCastCursor::embedded, ScreenCastCursor::hidden})
        if (cursorModes.testFlag(mode)) return mode;
    return std::nullopt;
}

ScreenCastStream ScreenCastGrant::takeStream() {
    // An empty source list gives a default stream (node 0); either way the remote's descriptor
    // moves into the stream, so the caller is the one to close it.
    ScreenCastStream stream = sources.empty() ? ScreenCastStream{} : sources.front().stream;
    stream.pipeWireFd = pipeWire.release();
    return stream;
}

ScreenCastPortal::ScreenCastPortal(ScreenCastPortalSetup setup) : setup_(std::move(setup)) {}

ScreenCastPortal::~ScreenCastPortal() { stop(); }

void ScreenCastPortal::start(const ScreenCastRequest& request, Started started, Ended ended) {
    // Stopping first keeps at most one handshake per portal; close() drops the old one's
    // callbacks, so only the new callbacks can be reported to.
    stop();
    auto* handshake = new ScreenCastHandshake(setup_, request, std::move(started), std::move(ended));
    handshake_ = handshake;
    handshake->start();
}

void ScreenCastPortal::stop() {
    if (!handshake_) return;
    ScreenCastHandshake* handshake = handshake_.data();
    // Taken out of handshake_ before close(), so the member is already empty whatever close()
    // leads to.
    handshake_.clear();
    handshake->close();
    // A handshake inside one of its callbacks is still running lower on the stack; deleting it now
    // would free the object whose method is executing, so the event loop deletes it later.
    if (handshake->isAnswering()) {
        handshake->deleteLater();
    } else {
        delete handshake;
    }
}

Result<ScreenCastOffer> ScreenCastPortal::probe(const QString& busName, std::chrono::milliseconds timeout) {
    // An empty name picks the session bus, as ScreenCastPortalSetup::busName does.
    QDBusConnection bus = busName.isEmpty() ? QDBusConnection::sessionBus() : QDBusConnection(busName);
    const auto unavailable = [](std::string cause) {
        return ScreenCastHandshake::failure(ScreenCastCode::unavailable, std::move(cause));
    };
    if (!bus.isConnected()) return unavailable("no session bus");
    QDBusMessage ask = QDBusMessage::createMethodCall(screen_cast_bus::kService, screen_cast_bus::kObject,
                                                      screen_cast_bus::kProperties, QStringLiteral("GetAll"));
    ask << QString::fromLatin1(screen_cast_bus::kScreenCast);
    // Blocks this thread for up to `timeout`, given to QDBusConnection::call as an int of
    // milliseconds.
    const QDBusMessage reply = bus.call(ask, QDBus::Block, static_cast<int>(timeout.count()));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        const std::string cause = (reply.errorName() + QStringLiteral(": ") + reply.errorMessage()).toStdString();
        // Only these two no-answer errors count as timedOut; any other error, or a reply with no
        // arguments, means unavailable.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.Timeout"))
            return ScreenCastHandshake::failure(ScreenCastCode::timedOut, "no answer to GetAll: " + cause);
        return unavailable("no screen-cast portal: " + cause);
    }
    const ScreenCastOffer offer = ScreenCastHandshake::offerFrom(qdbus_cast<QVariantMap>(reply.arguments().front()));
    // A version of 0, the offer's default, is read as no ScreenCast interface.
    if (offer.version == 0) return unavailable("the portal has no ScreenCast interface");
    return offer;
}

}  // namespace lumivid
