/*
 * Binds the recorder's shortcut through the GlobalShortcuts portal in asynchronous steps: read the
 * interface version, then CreateSession, then BindShortcuts, the last two answering through a
 * Response signal on a request object. step_ says which answer is awaited, request_ and listening_
 * which request object is heard, and session_ which session holds the shortcut. attempt_ grows
 * with each registerKey and unregisterKey, so replies to earlier attempts are dropped. Once a
 * session exists, Activated and ShortcutsChanged signals bring presses and key changes. refuse and
 * leave undo all of it, closing any open request and session.
 */
#include "platform/hot_key/portal_global_hot_key.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QMetaObject>
#include <QRandomGenerator>

#include <utility>

#include "platform/common/platform_log.h"

namespace lumivid {

namespace {

constexpr const char* kShortcutsService = "org.freedesktop.portal.Desktop";
constexpr const char* kShortcutsObject = "/org/freedesktop/portal/desktop";
constexpr const char* kShortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";
constexpr const char* kShortcutsRequestInterface = "org.freedesktop.portal.Request";
constexpr const char* kShortcutsSessionInterface = "org.freedesktop.portal.Session";
// The bus starts the portal on the first question, which takes a moment on a cold desktop.
constexpr int kShortcutsCallTimeoutMs = 8000;

// User-facing problems: no portal, bus or usable version; a failed session step; a failed binding
// step.
constexpr const char* kNoShortcuts = "This desktop does not offer global shortcuts to applications.";
constexpr const char* kNoAnswer = "The desktop did not set up the shortcut.";
constexpr const char* kNotBound = "The desktop did not bind the shortcut.";

// One entry of the portal's list of shortcuts, `(sa{sv})`: an id and its properties.
struct PortalShortcutEntry {
    // Matched against shortcutId to find our entry in the portal's lists.
    QString id;
    QVariantMap properties;
};
using PortalShortcutList = QList<PortalShortcutEntry>;

}  // namespace

}  // namespace lumivid

// Lets QVariant hold the entry, which the D-Bus type registration below needs.
Q_DECLARE_METATYPE(lumivid::PortalShortcutEntry)

namespace lumivid {

namespace {

// Writes the entry as the (sa{sv}) structure; the reader below mirrors it field by field.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcutEntry& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcutEntry& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

// The local static makes the registration run once, whichever instance is made first.
void registerShortcutTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<PortalShortcutEntry>();
        qDBusRegisterMetaType<PortalShortcutList>();
        return true;
    }();
    (void)registered;
}

// A value as it arrives in a message: containers stay D-Bus arguments until cast.
template <typename T>
T fromMessage(const QVariant& value) {
    // Containers such as the shortcuts list arrive as an unread QDBusArgument; values already
    // converted are taken directly.
    if (value.userType() == qMetaTypeId<QDBusArgument>()) return qdbus_cast<T>(value.value<QDBusArgument>());
    return value.value<T>();
}

// The portal names its objects after the asking connection and a token of the asker's.
QString portalObject(const char* kind, const QString& uniqueName, const QString& token) {
    // For example, the name ":1.42" with token "lumivid_ab" gives
    // "/org/freedesktop/portal/desktop/request/1_42/lumivid_ab".
    QString sender = uniqueName.startsWith(QLatin1Char(':')) ? uniqueName.mid(1) : uniqueName;
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return QStringLiteral("/org/freedesktop/portal/desktop/%1/%2/%3").arg(QLatin1String(kind), sender, token);
}

QString freshToken() {
    // Hex digits and an underscore only, which object path elements allow; a fresh random value
    // per request keeps the paths apart.
    return QStringLiteral("lumivid_") + QString::number(QRandomGenerator::global()->generate64(), 16);
}

QString shortcutsErrorText(const QDBusError& error) { return error.name() + QStringLiteral(": ") + error.message(); }

// The session handle is a string in the portal's documentation and an object path in some
// portals' answers.
QString pathText(const QVariant& value) {
    // A path value gives its text; other values are read as strings.
    if (value.userType() == qMetaTypeId<QDBusObjectPath>()) return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// Our shortcut's trigger in a list the portal sent; none when the list leaves it out.
std::optional<QString> triggerIn(const PortalShortcutList& shortcuts) {
    for (const PortalShortcutEntry& shortcut : shortcuts) {
        // A found entry without trigger_description still counts, with an empty trigger.
        if (shortcut.id == QLatin1String(PortalGlobalHotKey::shortcutId))
            return shortcut.properties.value(QStringLiteral("trigger_description")).toString();
    }
    return std::nullopt;
}

}  // namespace

PortalGlobalHotKey::PortalGlobalHotKey(QDBusConnection bus) : bus_(std::move(bus)) { registerShortcutTypes(); }

// Closes any open request and session and stops hearing signals before the object goes.
PortalGlobalHotKey::~PortalGlobalHotKey() { leave(); }

// Assigns through the shared pointer, so presses already posted read this action when they run.
void PortalGlobalHotKey::setAction(Action action) { *action_ = std::move(action); }

QString PortalGlobalHotKey::preferredTrigger(const KeyCombination& key) {
    // The names of the shortcuts specification that the portals read: modifiers in capitals,
    // the key by its keysym name, which for letters and digits is the character itself.
    const bool named = (key.keysym >= 'a' && key.keysym <= 'z') || (key.keysym >= '0' && key.keysym <= '9');
    // Other keys send no preferred_trigger, leaving the choice to the desktop.
    if (!named) return {};
    QString trigger;
    const std::pair<uint32_t, const char*> names[] = {{KeyCombination::control, "CTRL+"},
                                                      {KeyCombination::alt, "ALT+"},
                                                      {KeyCombination::shift, "SHIFT+"},
                                                      {KeyCombination::super, "LOGO+"}};
    for (const auto& [bit, name] : names)
        if ((key.modifiers & bit) != 0) trigger += QLatin1String(name);
    // Modifiers always come in the order Ctrl, Alt, Shift, Logo: Ctrl+Alt+r (0x72) gives
    // "CTRL+ALT+r".
    return trigger + QChar(static_cast<char16_t>(key.keysym));
}

Status PortalGlobalHotKey::registerKey(const KeyCombination& key) {
    // The old registration goes first, so a failure below leaves no key bound.
    leave();
    ++attempt_;
    if (!bus_.isConnected()) {
        refuse(kNoShortcuts, QStringLiteral("no session bus"));
        return Error{ErrorDomain::platform, kNoShortcuts, "no session bus"};
    }
    preferred_ = preferredTrigger(key);
    step_ = Step::askingVersion;
    // Success below means only that the question was sent; the outcome comes later through
    // binding().
    setBinding({HotKeyBinding::State::asking, {}, {}});
    QDBusMessage ask = QDBusMessage::createMethodCall(kShortcutsService, kShortcutsObject,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << QString::fromLatin1(kShortcutsInterface) << QStringLiteral("version");
    // Parented to this object, so a pending watcher goes with it.
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(ask, kShortcutsCallTimeoutMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, attempt = attempt_](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                // An answer to an earlier attempt is dropped.
                if (attempt == attempt_) versionKnown(done);
            });
    return success();
}

void PortalGlobalHotKey::unregisterKey() {
    leave();
    ++attempt_;
    // Back to none, which tells the observer if a binding had been reported.
    setBinding({});
}

void PortalGlobalHotKey::versionKnown(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        // No portal, or one without the interface: the desktop has nothing to bind keys with.
        refuse(kNoShortcuts, shortcutsErrorText(reply.error()));
        return;
    }
    // A version below 1, or one that does not convert and so reads as 0, means no usable
    // interface.
    if (reply.value().variant().toUInt() < 1) {
        refuse(kNoShortcuts, QStringLiteral("GlobalShortcuts version ") + reply.value().variant().toString());
        return;
    }
    createSession();
}

void PortalGlobalHotKey::createSession() {
    step_ = Step::creatingSession;
    // Only the request token is kept: it predicts the request path, while the session path is read
    // from the answer.
    const QString token = freshToken();
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("session_handle_token"), freshToken());
    QDBusMessage call = QDBusMessage::createMethodCall(kShortcutsService, kShortcutsObject, kShortcutsInterface,
                                                       QStringLiteral("CreateSession"));
    call << options;
    ask(std::move(call), token);
}

void PortalGlobalHotKey::sessionCreated(const QVariantMap& results) {
    // The path the portal made, read from the answer rather than predicted.
    session_ = pathText(results.value(QStringLiteral("session_handle")));
    if (session_.isEmpty()) {
        refuse(kNoAnswer, QStringLiteral("CreateSession answered without a session"));
        return;
    }
    // Presses are heard from now on; activated() drops any for another session.
    listenForPresses(true);
    bindShortcut();
}

void PortalGlobalHotKey::bindShortcut() {
    step_ = Step::binding;
    PortalShortcutEntry shortcut;
    shortcut.id = QString::fromLatin1(shortcutId);
    shortcut.properties.insert(QStringLiteral("description"), QString::fromLatin1(shortcutDescription));
    if (!preferred_.isEmpty()) shortcut.properties.insert(QStringLiteral("preferred_trigger"), preferred_);
    const QString token = freshToken();
    QVariantMap options;
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(kShortcutsService, kShortcutsObject, kShortcutsInterface,
                                                       QStringLiteral("BindShortcuts"));
    // No parent window: our windows may be on XWayland, whose handles a Wayland portal cannot use.
    call << QVariant::fromValue(QDBusObjectPath(session_)) << QVariant::fromValue(PortalShortcutList{shortcut})
         << QString() << options;
    ask(std::move(call), token);
}

void PortalGlobalHotKey::shortcutBound(const QVariantMap& results) {
    const std::optional<QString> trigger =
        triggerIn(fromMessage<PortalShortcutList>(results.value(QStringLiteral("shortcuts"))));
    // An answer that leaves our shortcut out is taken as a refusal.
    if (!trigger) {
        refuse(kNotBound, QStringLiteral("BindShortcuts answered without our shortcut"));
        return;
    }
    // Only in this step does shortcutsChanged accept a new trigger.
    step_ = Step::bound;
    qCInfo(lcPlatform, "the desktop bound the recorder's shortcut to \"%s\"", qUtf8Printable(*trigger));
    // The observer hears the trigger the desktop chose, which may differ from preferred_.
    setBinding({HotKeyBinding::State::bound, trigger->toStdString(), {}});
}

void PortalGlobalHotKey::ask(QDBusMessage call, const QString& token) {
    // Listening before asking, so an answer quicker than the reply is not missed.
    listenAt(portalObject("request", bus_.baseService(), token));
    auto* asked = new QDBusPendingCallWatcher(bus_.asyncCall(call, kShortcutsCallTimeoutMs), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this,
            [this, attempt = attempt_, expected = request_](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                // Only while its answer is still awaited: a quick one may have moved us on.
                if (attempt == attempt_ && listening_ && request_ == expected) requestMade(done);
            });
}

void PortalGlobalHotKey::requestMade(QDBusPendingCallWatcher* call) {
    const QDBusPendingReply<QDBusObjectPath> reply = *call;
    if (reply.isError()) {
        // Which problem is reported depends on the step the failed call belonged to.
        refuse(step_ == Step::binding ? kNotBound : kNoAnswer, shortcutsErrorText(reply.error()));
        return;
    }
    // A portal older than the tokens names the request itself.
    const QString request = reply.value().path();
    // The portal named a different request object, so the signal match moves there.
    if (request != request_) {
        stopListening();
        listenAt(request);
    }
}

void PortalGlobalHotKey::listenAt(const QString& request) {
    request_ = request;
    // From any sender: the path holds this connection's own name and a token of its own.
    listening_ = bus_.connect(QString(), request_, kShortcutsRequestInterface, QStringLiteral("Response"), this,
                              SLOT(responded(QDBusMessage)));
    // listening_ stays false on failure, so stopListening has nothing to undo and responded
    // ignores every signal.
    if (!listening_) qCWarning(lcPlatform, "cannot hear the shortcuts portal at %s", qUtf8Printable(request_));
}

void PortalGlobalHotKey::stopListening() {
    if (!listening_) return;
    listening_ = false;
    bus_.disconnect(QString(), request_, kShortcutsRequestInterface, QStringLiteral("Response"), this,
                    SLOT(responded(QDBusMessage)));
}

void PortalGlobalHotKey::responded(const QDBusMessage& message) {
    // Needs the response code and the results map, on the request awaited.
    if (!listening_ || message.path() != request_ || message.arguments().size() < 2) return;
    stopListening();
    // Cleared so leave() sends no Close for a request that has already answered.
    request_.clear();
    // 0 means the step succeeded.
    const uint response = message.arguments().at(0).toUInt();
    const QVariantMap results = fromMessage<QVariantMap>(message.arguments().at(1));
    // 1: the user said no in the desktop's dialog; 2: it ended some other way.
    if (response != 0) {
        refuse(step_ == Step::binding ? kNotBound : kNoAnswer, QStringLiteral("response %1").arg(response));
        return;
    }
    // A Response in any other step is ignored.
    if (step_ == Step::creatingSession) {
        sessionCreated(results);
    } else if (step_ == Step::binding) {
        shortcutBound(results);
    }
}

void PortalGlobalHotKey::listenForPresses(bool listen) {
    // Skips a repeated call, so the signals are never connected twice or disconnected when not
    // connected.
    if (listen == hearingPresses_) return;
    hearingPresses_ = listen;
    const auto change = [this, listen](const char* signal, const char* slot) {
        if (listen) {
            bus_.connect(kShortcutsService, kShortcutsObject, kShortcutsInterface, QLatin1String(signal), this, slot);
        } else {
            bus_.disconnect(kShortcutsService, kShortcutsObject, kShortcutsInterface, QLatin1String(signal), this,
                            slot);
        }
    };
    change("Activated", SLOT(activated(QDBusMessage)));
    change("ShortcutsChanged", SLOT(shortcutsChanged(QDBusMessage)));
}

void PortalGlobalHotKey::activated(const QDBusMessage& message) {
    const QVariantList arguments = message.arguments();
    // Ignores malformed signals and any that arrive before a session exists.
    if (arguments.size() < 2 || session_.isEmpty()) return;
    // Both the session and the shortcut id must be ours.
    if (pathText(arguments.at(0)) != session_ || arguments.at(1).toString() != QLatin1String(shortcutId)) return;
    // Read the action when the posted call runs, so the latest one set is the one run.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [action = std::weak_ptr<Action>(action_)] {
            // The weak pointer makes a press posted before the object is destroyed do nothing
            // afterwards.
            const std::shared_ptr<Action> current = action.lock();
            if (current && *current) (*current)();
        },
        Qt::QueuedConnection);
}

void PortalGlobalHotKey::shortcutsChanged(const QDBusMessage& message) {
    // The user changed the key in the desktop's settings.
    const QVariantList arguments = message.arguments();
    // Only while bound, and only for our session.
    if (arguments.size() < 2 || step_ != Step::bound || pathText(arguments.at(0)) != session_) return;
    const std::optional<QString> trigger = triggerIn(fromMessage<PortalShortcutList>(arguments.at(1)));
    // A change that leaves our shortcut out keeps the current binding.
    if (!trigger) return;
    setBinding({HotKeyBinding::State::bound, trigger->toStdString(), {}});
}

void PortalGlobalHotKey::refuse(const char* problem, const QString& cause) {
    qCWarning(lcPlatform, "no global shortcut from the desktop: %s", qUtf8Printable(cause));
    // Torn down before the binding changes, so an observer that registers again starts from idle.
    leave();
    setBinding({HotKeyBinding::State::refused, {}, problem});
}

void PortalGlobalHotKey::leave() {
    stopListening();
    listenForPresses(false);
    // A request still pending is closed, so the portal stops working on it.
    if (!request_.isEmpty() && bus_.isConnected())
        bus_.send(QDBusMessage::createMethodCall(kShortcutsService, request_, kShortcutsRequestInterface,
                                                 QStringLiteral("Close")));
    request_.clear();
    // The session made by CreateSession is closed as well.
    if (!session_.isEmpty() && bus_.isConnected())
        bus_.send(QDBusMessage::createMethodCall(kShortcutsService, session_, kShortcutsSessionInterface,
                                                 QStringLiteral("Close")));
    session_.clear();
    // With step_ idle, shortcutsChanged ignores further changes.
    step_ = Step::idle;
}

}  // namespace lumivid
