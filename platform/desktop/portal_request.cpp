#include "platform/desktop/portal_request.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QRegularExpression>

#include <optional>
#include <string>

#include "platform/common/platform_log.h"

namespace lumivid {

namespace {

constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalObject = "/org/freedesktop/portal/desktop";
constexpr const char* kChooserInterface = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequestInterface = "org.freedesktop.portal.Request";
// The bus starts the portal on the first question, which takes a moment on a cold desktop; a
// portal that has not answered by then is not coming, and the user gets our own chooser.
constexpr int kPortalCallTimeoutMs = 8000;
// The first version that can choose folders, and the first that opens in a folder it is given.
constexpr uint kFolderVersion = 3;
constexpr uint kStartFolderVersion = 4;

// The portal's filters, `a(sa(us))`: a name, and the patterns it lets through.
struct PortalFilterRule {
    uint kind = 0;  // 0: a glob such as "*.mov"; 1 would be a MIME type
    QString pattern;
};
struct PortalFilter {
    QString name;
    QList<PortalFilterRule> rules;
};
using PortalFilterList = QList<PortalFilter>;

}  // namespace

}  // namespace lumivid

Q_DECLARE_METATYPE(lumivid::PortalFilterRule)
Q_DECLARE_METATYPE(lumivid::PortalFilter)

namespace lumivid {

namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilterRule& rule) {
    argument.beginStructure();
    argument << rule.kind << rule.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilterRule& rule) {
    argument.beginStructure();
    argument >> rule.kind >> rule.pattern;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const PortalFilter& filter) {
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalFilter& filter) {
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

void registerFilterTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalFilterRule>();
        qDBusRegisterMetaType<QList<PortalFilterRule>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<PortalFilterList>();
        return true;
    }();
    (void)registered;
}

// "Movies (*.mov *.mp4)" as the portal takes it; a filter without a name in brackets is all
// patterns and names itself.
PortalFilter portalFilter(const QString& nameFilter) {
    static const QRegularExpression named(QStringLiteral(R"(^(.*?)\s*\(([^()]*)\)\s*$)"));
    const QRegularExpressionMatch match = named.match(nameFilter);
    PortalFilter filter;
    filter.name = match.hasMatch() && !match.captured(1).isEmpty() ? match.captured(1) : nameFilter;
    const QString patterns = match.hasMatch() ? match.captured(2) : nameFilter;
    for (const QString& pattern : patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        filter.rules.append(PortalFilterRule{0, pattern});
    }
    return filter;
}

// The bytes of a local file's address ("file:///home/ann/caf%E9"): the portal's answers are
// addresses, and a folder whose name is not UTF-8 must come back as it is on the disk.
std::optional<std::filesystem::path> localPath(const QString& uri) {
    const QByteArray text = uri.toLatin1();
    constexpr QByteArrayView kScheme = "file://";
    if (!text.startsWith(kScheme)) return std::nullopt;
    const QByteArray rest = text.mid(kScheme.size());
    const qsizetype slash = rest.indexOf('/');
    if (slash < 0) return std::nullopt;
    const QByteArray host = rest.left(slash);
    if (!host.isEmpty() && host != "localhost") return std::nullopt;
    return std::filesystem::path(QByteArray::fromPercentEncoding(rest.mid(slash)).toStdString());
}

std::string describe(const QDBusError& error) {
    return (error.name() + QStringLiteral(": ") + error.message()).toStdString();
}

}  // namespace

PortalRequest::PortalRequest(FileChooserRequest request, QString token, FileChooser::Answered answered)
    : request_(std::move(request)), token_(std::move(token)), answered_(std::move(answered)) {}

PortalRequest::~PortalRequest() { stopListening(); }

QString PortalRequest::requestPath(const QString& uniqueName, const QString& token) {
    QString sender = uniqueName.startsWith(QLatin1Char(':')) ? uniqueName.mid(1) : uniqueName;
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') + token;
}

QVariantMap PortalRequest::options(const FileChooserRequest& request, const QString& token, uint version) {
    registerFilterTypes();
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("multiple"), false);
    if (request.kind == FileChooserRequest::Kind::folder) options.insert(QStringLiteral("directory"), true);
    if (!request.acceptLabel.isEmpty()) options.insert(QStringLiteral("accept_label"), request.acceptLabel);
    if (request.kind == FileChooserRequest::Kind::file && !request.nameFilters.isEmpty()) {
        PortalFilterList filters;
        for (const QString& nameFilter : request.nameFilters) filters.append(portalFilter(nameFilter));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filters.front()));
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
    }
    if (version >= kStartFolderVersion && !request.startFolder.isEmpty()) {
        // A path in bytes, ended by a zero byte, as the portal asks.
        QByteArray folder = QFile::encodeName(request.startFolder);
        folder.append('\0');
        options.insert(QStringLiteral("current_folder"), folder);
    }
    return options;
}

void PortalRequest::start() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Never before open() returns: callers count on the answer coming later.
        QMetaObject::invokeMethod(
            this,
            [this] {
                finish({FileChooserAnswer::Outcome::unavailable, {}, "no session bus"});
            },
            Qt::QueuedConnection);
        return;
    }
    QDBusMessage ask = QDBusMessage::createMethodCall(
        kPortalService, kPortalObject, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QString::fromLatin1(kChooserInterface) << QStringLiteral("version");
    auto* call = new QDBusPendingCallWatcher(bus.asyncCall(ask, kPortalCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &PortalRequest::versionKnown);
}

void PortalRequest::versionKnown(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    if (done_) return;
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        finish({FileChooserAnswer::Outcome::unavailable, {}, "no file-chooser portal: " + describe(reply.error())});
        return;
    }
    const uint version = reply.value().variant().toUInt();
    if (request_.kind == FileChooserRequest::Kind::folder && version < kFolderVersion) {
        finish({FileChooserAnswer::Outcome::unavailable,
                {},
                "the file-chooser portal (version " + std::to_string(version) + ") cannot choose folders"});
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    listenAt(requestPath(bus.baseService(), token_));
    QDBusMessage open =
        QDBusMessage::createMethodCall(kPortalService, kPortalObject, kChooserInterface, QStringLiteral("OpenFile"));
    open << request_.parentWindow << request_.title << options(request_, token_, version);
    auto* opening = new QDBusPendingCallWatcher(bus.asyncCall(open, kPortalCallTimeoutMs), this);
    connect(opening, &QDBusPendingCallWatcher::finished, this, &PortalRequest::opened);
}

void PortalRequest::opened(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        if (!done_)
            finish({FileChooserAnswer::Outcome::unavailable, {}, "OpenFile failed: " + describe(reply.error())});
        return;
    }
    const QString handle = reply.value().path();
    if (handle == handle_) return;
    // A portal older than the tokens names the request itself.
    if (done_) {
        QDBusConnection::sessionBus().send(
            QDBusMessage::createMethodCall(kPortalService, handle, kRequestInterface, QStringLiteral("Close")));
        return;
    }
    stopListening();
    listenAt(handle);
}

void PortalRequest::listenAt(const QString& handle) {
    handle_ = handle;
    // From any sender: the path holds this connection's own name and a token of its own.
    listening_ = QDBusConnection::sessionBus().connect(
        QString(), handle_, kRequestInterface, QStringLiteral("Response"), this, SLOT(responded(uint, QVariantMap)));
    if (!listening_)
        qCWarning(lcPlatform, "cannot hear the file-chooser portal's answer at %s", qUtf8Printable(handle_));
}

void PortalRequest::stopListening() {
    if (!listening_) return;
    listening_ = false;
    QDBusConnection::sessionBus().disconnect(QString(), handle_, kRequestInterface, QStringLiteral("Response"), this,
                                             SLOT(responded(uint, QVariantMap)));
}

void PortalRequest::responded(uint response, const QVariantMap& results) {
    if (done_) return;
    if (response != 0) {
        // 1 is the user's cancel; 2 a chooser ended some other way, which leaves nothing chosen.
        if (response != 1) qCInfo(lcPlatform, "the file chooser ended without a choice (%u)", response);
        finish({FileChooserAnswer::Outcome::cancelled, {}, {}});
        return;
    }
    const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
    const std::optional<std::filesystem::path> path = uris.isEmpty() ? std::nullopt : localPath(uris.front());
    if (!path) {
        qCWarning(lcPlatform, "the file chooser gave no local file: %s", qUtf8Printable(uris.join(QLatin1Char(' '))));
        finish({FileChooserAnswer::Outcome::cancelled, {}, {}});
        return;
    }
    finish({FileChooserAnswer::Outcome::chosen, *path, {}});
}

void PortalRequest::close() {
    if (done_) return;
    done_ = true;
    answered_ = {};
    stopListening();
    if (handle_.isEmpty()) return;
    QDBusConnection::sessionBus().send(
        QDBusMessage::createMethodCall(kPortalService, handle_, kRequestInterface, QStringLiteral("Close")));
}

void PortalRequest::finish(FileChooserAnswer answer) {
    done_ = true;
    stopListening();
    const FileChooser::Answered answered = std::move(answered_);
    answered_ = {};
    // The answer may drop what owns this request, which then deletes it only later.
    answering_ = true;
    if (answered) answered(answer);
    answering_ = false;
}

}  // namespace lumivid
