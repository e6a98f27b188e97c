#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace lumivid::test {

// One stream the portal started: the PipeWire node to read and what it shows.
struct PortalStream {
    uint32_t node = 0;
    QSize size;
    uint32_t sourceType = 0;  // 1 a monitor, 2 a window, 4 virtual
};

// The ScreenCast portal's steps as an application takes them (CreateSession, SelectSources,
// Start, OpenPipeWireRemote), over QtDBus on the desk's bus. The test's own, kept apart from
// the product's portal client so the desk is proved on its own.
class PortalScreenCast : public QObject {
    Q_OBJECT

public:
    explicit PortalScreenCast(const QString& busAddress);
    ~PortalScreenCast() override;

    // A property of org.freedesktop.portal.ScreenCast (AvailableSourceTypes, version…).
    QVariant property(const QString& name) const;

    bool createSession();
    bool selectSources(const QVariantMap& options);
    bool start();
    // A descriptor for the session's PipeWire remote, the caller's to close; -1 on failure.
    int openPipeWireRemote();
    bool closeSession();

    const QString& error() const { return error_; }
    // The last Response's code: 0 granted, 1 refused by the user, 2 ended otherwise; -1 before any.
    int lastResponse() const { return response_ ? static_cast<int>(response_->first) : -1; }
    const QString& sessionHandle() const { return session_; }
    const std::vector<PortalStream>& streams() const { return streams_; }
    // What Start answered beside the streams: restore_token, persist_mode.
    const QVariantMap& started() const { return started_; }
    // The portal said the session ended (Session.Closed).
    bool sessionClosed() const { return sessionClosed_; }

private slots:
    void onResponse(uint response, const QVariantMap& results);
    void onSessionClosed(const QVariantMap& details);

private:
    // Calls a method that answers through a Request object, and waits for its Response.
    std::optional<QVariantMap> request(const QString& method, QVariantList arguments, QVariantMap options);
    bool failed(const QString& why);

    QString connectionName_;
    QDBusConnection bus_;
    QString session_;
    QString error_;
    std::vector<PortalStream> streams_;
    QVariantMap started_;
    std::optional<std::pair<uint, QVariantMap>> response_;
    bool sessionClosed_ = false;
    int tokens_ = 0;
};

}  // namespace lumivid::test
