#pragma once

#include <memory>

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include "platform/hot_key/global_hot_key.h"

class QDBusMessage;
class QDBusPendingCallWatcher;

namespace lumivid {

// The recorder's shortcut through the desktop's GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts), where a Wayland desktop lets an application have a
// key whichever window is in front. We only propose the key: the desktop binds it, another one,
// or none (it may ask the user first), and says which in its own words; binding() reports it.
//
// The portal answers by signals, so registerKey returns once it has asked; it fails at once
// only without a session bus. A desktop without the interface turns the binding to refused.
// Lives on the thread that made it, whose event loop brings the answers and the presses.
class PortalGlobalHotKey final : public QObject, public GlobalHotKey {
    Q_OBJECT

public:
    explicit PortalGlobalHotKey(QDBusConnection bus = QDBusConnection::sessionBus());
    ~PortalGlobalHotKey() override;

    void setAction(Action action) override;
    Status registerKey(const KeyCombination& key) override;
    void unregisterKey() override;

    // The shortcut as the desktop's settings list it.
    static constexpr const char* shortcutId = "toggle-recording";
    static constexpr const char* shortcutDescription = "Start or stop a recording";
    // `key` in the form the portal takes ("CTRL+ALT+r"); empty for a key that has no such name,
    // which leaves the choice to the desktop.
    static QString preferredTrigger(const KeyCombination& key);

private slots:
    void responded(const QDBusMessage& message);
    void activated(const QDBusMessage& message);
    void shortcutsChanged(const QDBusMessage& message);

private:
    enum class Step { idle, askingVersion, creatingSession, binding, bound };

    void versionKnown(QDBusPendingCallWatcher* call);
    void createSession();
    void sessionCreated(const QVariantMap& results);
    void bindShortcut();
    void shortcutBound(const QVariantMap& results);
    // Sends `call` and listens at the request object the portal makes for it, named by `token`.
    void ask(QDBusMessage call, const QString& token);
    void requestMade(QDBusPendingCallWatcher* call);
    void listenAt(const QString& request);
    void stopListening();
    void listenForPresses(bool listen);
    void refuse(const char* problem, const QString& cause);
    // Leaves the portal: the question under way, if any, and the session.
    void leave();

    QDBusConnection bus_;
    // Shared with presses posted but not yet run, which may outlive this object.
    std::shared_ptr<Action> action_ = std::make_shared<Action>();
    QString preferred_;
    Step step_ = Step::idle;
    // Each registerKey asks anew; replies to an older one are dropped.
    quint64 attempt_ = 0;
    QString request_;  // the request object whose Response is awaited
    bool listening_ = false;
    QString session_;
    bool hearingPresses_ = false;
};

}  // namespace lumivid
