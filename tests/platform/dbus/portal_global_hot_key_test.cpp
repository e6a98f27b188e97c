// The recorder's shortcut through the GlobalShortcuts portal, against a stand-in for the portal
// on a bus daemon of the test's own: never the machine's bus, whose real portal would answer.

#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QObject>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>

#include "platform/hot_key/portal_global_hot_key.h"
#include "support/temp_dir.h"

// In a named namespace, and spelled out in full where a slot takes it: QtDBus finds a slot's
// types by the names its declaration gives them.
namespace lumivid::shortcuts_test {

// One entry of the shortcut lists that BindShortcuts receives and that Response and
// ShortcutsChanged send back. It pairs an id with a map of properties such as description,
// preferred_trigger and trigger_description.
struct StandInShortcut {
    QString id;
    QVariantMap properties;
};

}  // namespace lumivid::shortcuts_test

// Stays outside every namespace, as the macro requires, so the type and lists of it can ride in a
// QVariant as boundList's replies do; SetUp then registers both with QtDBus.
Q_DECLARE_METATYPE(lumivid::shortcuts_test::StandInShortcut)

namespace lumivid::shortcuts_test {

QDBusArgument& operator<<(QDBusArgument& argument, const StandInShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

// Reads the structure in the order operator<< writes it; QtDBus calls this when it demarshals the
// list that BindShortcuts is given.
const QDBusArgument& operator>>(const QDBusArgument& argument, StandInShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

constexpr const char* kStandInService = "org.freedesktop.portal.Desktop";
constexpr const char* kStandInObject = "/org/freedesktop/portal/desktop";
constexpr const char* kStandInInterface = "org.freedesktop.portal.GlobalShortcuts";

// A dbus-daemon of the test's own, with no service it could start by itself.
class ShortcutsTestBus {
public:
    // Writes a session-bus config that listens on a socket in the temporary folder and allows any
    // sending, eavesdropping and name owning, then runs dbus-daemon in the foreground with its
    // address printed on stdout. If the daemon fails to start, or prints no line within ten
    // seconds, address_ stays empty and running() is false, which SetUp asserts on.
    ShortcutsTestBus() {
        test::writeFile(dir_.path() / "bus.conf",
                        "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\" "
                        "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                        "<busconfig><type>session</type><listen>unix:dir=" +
                            dir_.path().string() +
                            "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                            "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                            "<allow own=\"*\"/></policy></busconfig>\n");
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--config-file=") + QString::fromStdString((dir_.path() / "bus.conf").string()),
                       QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!daemon_.waitForStarted(10000)) return;
        // The address may arrive in pieces, so this waits for a whole line; a read that times out
        // ends the loop, and readLine then returns whatever came.
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(10000)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }
    // Every named connection is dropped before the daemon is killed; the wait bounds the shutdown
    // to ten seconds.
    ~ShortcutsTestBus() {
        for (const QString& name : names_) QDBusConnection::disconnectFromBus(name);
        daemon_.terminate();
        daemon_.waitForFinished(10000);
    }
    ShortcutsTestBus(const ShortcutsTestBus&) = delete;
    ShortcutsTestBus& operator=(const ShortcutsTestBus&) = delete;

    bool running() const { return !address_.isEmpty(); }
    // A client of the bus, as another process would be.
    QDBusConnection connection(const QString& name) {
        // The name is kept so the destructor can disconnect it; each name is its own connection,
        // so the desktop and the app reach the bus as separate peers with separate unique names.
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    test::TempDir dir_;
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

// A session object of the portal's, which hears its Close.
class StandInShortcutsSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Session")

public:
    // Keeps a reference to the portal's counter, so the counter must outlive the session;
    // CreateSession makes the portal the session's parent, which ensures that.
    explicit StandInShortcutsSession(int& closes) : closes_(closes) {}

public slots:
    // Exported as the Session interface's Close; the press test counts these calls to see that
    // unregisterKey closed the session.
    void Close() { ++closes_; }

private:
    int& closes_;
};

// The desktop's portal: makes sessions, binds the shortcuts it is given to the key it chooses
// (or refuses), and presses them when the test says.
class StandInShortcutsPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.GlobalShortcuts")
    Q_PROPERTY(uint version READ version)

public:
    // The desktop's connection, which owns the portal's name; signals sent on it reach the hot key
    // as coming from the portal.
    explicit StandInShortcutsPortal(QDBusConnection bus) : bus_(std::move(bus)) {}

    // The key the desktop binds; none: it refuses (as when the user cancels its dialog).
    std::optional<QString> bindsTo = QStringLiteral("Ctrl+Alt+R");
    // Replaced on every BindShortcuts call, so after repeated binds it holds the last list;
    // boundList builds every reply from it.
    QList<StandInShortcut> given;  // what BindShortcuts was asked to bind
    // The path of the latest session made; rebind reports changes for it and the tests press
    // shortcuts in it.
    QString session;
    int sessionCloses = 0;

    // Read over the bus as the version property, which serve exports along with the slots.
    uint version() const { return 1; }

    // Emits Activated from the portal object with the session path, the shortcut id, a timestamp
    // and empty options; the press test sends a wrong id and a wrong session first to check that
    // only a match in the hot key's own session counts.
    void press(const QString& id, const QString& inSession) {
        QDBusMessage signal = QDBusMessage::createSignal(kStandInObject, kStandInInterface, QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(inSession)) << id << qulonglong(1234) << QVariantMap();
        bus_.send(signal);
    }
    // Emits ShortcutsChanged for the latest session, listing every given shortcut with the new
    // trigger, as when the user changes the key in the desktop's settings.
    void rebind(const QString& trigger) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kStandInObject, kStandInInterface, QStringLiteral("ShortcutsChanged"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << QVariant::fromValue(boundList(trigger));
        bus_.send(signal);
    }

public slots:
    // Builds the request and session paths from the caller's tokens, exports a session object at
    // the session path, and then sends a Response with code 0 carrying session_handle, all before
    // the method returns. A client that subscribes to the request path only after the reply would
    // miss that Response.
    QDBusObjectPath CreateSession(const QVariantMap& options) {
        const QString request = objectFor("request", options.value(QStringLiteral("handle_token")).toString());
        session = objectFor("session", options.value(QStringLiteral("session_handle_token")).toString());
        auto* made = new StandInShortcutsSession(sessionCloses);
        made->setParent(this);
        bus_.registerObject(session, made, QDBusConnection::ExportAllSlots);
        // Answered before the reply leaves, as a quick portal may.
        respond(request, 0, {{QStringLiteral("session_handle"), session}});
        return QDBusObjectPath(request);
    }
    // Keeps the shortcuts for checks and replies, then queues the Response so that it leaves after
    // the method's reply. With a key in bindsTo it answers code 0 and the bound list; with none it
    // answers code 1, the portal's code for a cancelled request, and no results.
    QDBusObjectPath BindShortcuts(const QDBusObjectPath&,
                                  const QList<lumivid::shortcuts_test::StandInShortcut>& shortcuts, const QString&,
                                  const QVariantMap& options) {
        given = shortcuts;
        const QString request = objectFor("request", options.value(QStringLiteral("handle_token")).toString());
        // Answered after the reply, as a portal that asks its user first does.
        QMetaObject::invokeMethod(
            this,
            [this, request] {
                if (bindsTo) {
                    respond(request, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(boundList(*bindsTo))}});
                } else {
                    respond(request, 1, {});
                }
            },
            Qt::QueuedConnection);
        return QDBusObjectPath(request);
    }

private:
    // Follows the portal's path scheme: the sender's unique name loses its leading colon and its
    // dots become underscores, so ':1.42' with kind "request" and token "t" gives
    // /org/freedesktop/portal/desktop/request/1_42/t. message() holds only while a D-Bus call is
    // being handled, so only the slots may call this.
    QString objectFor(const char* kind, const QString& token) const {
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        return QStringLiteral("/org/freedesktop/portal/desktop/%1/%2/%3").arg(QLatin1String(kind), sender, token);
    }
    // Gives each shortcut its id, its description and the given trigger as trigger_description;
    // preferred_trigger is not sent back, since a desktop reports the key it chose.
    QList<StandInShortcut> boundList(const QString& trigger) const {
        QList<StandInShortcut> bound;
        for (const StandInShortcut& shortcut : given) {
            bound.append({shortcut.id,
                          {{QStringLiteral("description"), shortcut.properties.value(QStringLiteral("description"))},
                           {QStringLiteral("trigger_description"), trigger}}});
        }
        return bound;
    }
    // Sends Request.Response from the request's own path, where the client listens for it; code 0
    // means the request succeeded.
    void respond(const QString& request, uint response, const QVariantMap& results) {
        QDBusMessage signal = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                         QStringLiteral("Response"));
        signal << response << results;
        bus_.send(signal);
    }

    QDBusConnection bus_;
};

// A portal object without the shortcuts interface, as on a desktop whose portal lacks it.
class StandInPortalWithoutShortcuts : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)

public:
    // Exported as the version property, so this object answers property reads while lacking the
    // GlobalShortcuts interface.
    uint version() const { return 4; }
};

// Each test gets a fresh bus, a desktop connection and a PortalGlobalHotKey on a connection of its
// own; bindings collects every binding the observer is told of, in order.
class PortalGlobalHotKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Registers the marshalling for the shortcut and its list before any call can carry them.
        qDBusRegisterMetaType<StandInShortcut>();
        qDBusRegisterMetaType<QList<StandInShortcut>>();
        ASSERT_TRUE(bus_.running()) << "dbus-daemon did not start";
        desktop_ = std::make_unique<QDBusConnection>(bus_.connection(QStringLiteral("lumivid-shortcuts-desktop")));
        ASSERT_TRUE(desktop_->isConnected());
        // A connection separate from the desktop's, so the hot key's calls reach the portal from
        // another unique name, as from another process.
        hotKey = std::make_unique<PortalGlobalHotKey>(bus_.connection(QStringLiteral("lumivid-shortcuts-app")));
        hotKey->setBindingObserver([this] { bindings.push_back(hotKey->binding()); });
    }
    // Frees the hot key first, then removes the name and object the test served, if the desktop
    // connection was made.
    void TearDown() override {
        hotKey.reset();
        if (desktop_) {
            desktop_->unregisterService(kStandInService);
            desktop_->unregisterObject(kStandInObject, QDBusConnection::UnregisterTree);
        }
    }

    // Puts `object` on the bus as the desktop's portal.
    void serve(QObject* object) {
        // Registers the object with its slots and properties before claiming the name, so the
        // object is already in place when the name can be found; an ASSERT here ends only serve,
        // not the test.
        ASSERT_TRUE(desktop_->registerObject(kStandInObject, object,
                                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties));
        ASSERT_TRUE(desktop_->registerService(kStandInService));
    }
    QDBusConnection& desktop() { return *desktop_; }

    // Runs the event loop for up to twenty seconds until the binding reaches `state`; the portal's
    // signals are delivered only while the loop runs.
    bool settlesOn(HotKeyBinding::State state) {
        return QTest::qWaitFor([&] { return hotKey->binding().state == state; }, 20000);
    }

    std::unique_ptr<PortalGlobalHotKey> hotKey;
    std::vector<HotKeyBinding> bindings;

private:
    ShortcutsTestBus bus_;
    std::unique_ptr<QDBusConnection> desktop_;
};

TEST_F(PortalGlobalHotKeyTest, ProposesCtrlAltRAndReportsWhatTheDesktopBound) {
    const struct {
        const char* what;
        std::optional<QString> desktopBinds;
        HotKeyBinding binding;
    } cases[] = {
        {"the key proposed", QStringLiteral("Ctrl+Alt+R"), {HotKeyBinding::State::bound, "Ctrl+Alt+R", {}}},
        {"a key of the desktop's choosing", QStringLiteral("Super+F9"), {HotKeyBinding::State::bound, "Super+F9", {}}},
        {"no key at all",
         std::nullopt,
         {HotKeyBinding::State::refused, {}, "The desktop did not bind the shortcut."}},
    };
    // One portal and one hot key serve all three cases, so each registerKey also shows that a new
    // bind starts again from asking.
    StandInShortcutsPortal portal(desktop());
    serve(&portal);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before registerKey, because the queued Response reads bindsTo only when it runs.
        portal.bindsTo = c.desktopBinds;
        bindings.clear();
        ASSERT_TRUE(hotKey->registerKey(KeyCombination::recorderToggle()));
        EXPECT_EQ(hotKey->binding().state, HotKeyBinding::State::asking) << "answered later, by signals";
        ASSERT_TRUE(settlesOn(c.binding.state));
        EXPECT_EQ(hotKey->binding(), c.binding);
        EXPECT_EQ(bindings.back(), c.binding) << "the observer heard it";
        // given is replaced on each bind, so it holds one shortcut in every case, not one more per
        // case.
        ASSERT_EQ(portal.given.size(), 1);
        EXPECT_EQ(portal.given[0].id, "toggle-recording");
        EXPECT_EQ(portal.given[0].properties.value("description").toString(), "Start or stop a recording");
        // The key proposed is Ctrl+Alt+R in the specification's spelling, modifiers in capitals
        // and the key in lower case.
        EXPECT_EQ(portal.given[0].properties.value("preferred_trigger").toString(), "CTRL+ALT+r");
    }
}

// Checks that only the hot key's own id, pressed in its own session, runs the action, that it runs
// once and on the application's thread, and that unregistering closes the session.
TEST_F(PortalGlobalHotKeyTest, APressOfOurShortcutInOurSessionRunsTheActionOnTheMainThread) {
    StandInShortcutsPortal portal(desktop());
    serve(&portal);
    int runs = 0;
    QThread* ranOn = nullptr;
    hotKey->setAction([&] {
        ++runs;
        ranOn = QThread::currentThread();
    });
    ASSERT_TRUE(hotKey->registerKey(KeyCombination::recorderToggle()));
    ASSERT_TRUE(settlesOn(HotKeyBinding::State::bound));
    // Presses that are not ours come first, on the same connection, so they have been handled
    // by the time ours is.
    portal.press(QStringLiteral("another-shortcut"), portal.session);
    // The right id in a session that is not the hot key's must not run the action.
    portal.press(QStringLiteral("toggle-recording"), QStringLiteral("/org/freedesktop/portal/desktop/session/x/y"));
    portal.press(QStringLiteral("toggle-recording"), portal.session);
    ASSERT_TRUE(QTest::qWaitFor([&] { return runs > 0; }, 20000));
    // Exactly one run: the two presses before ours came on the same connection and were handled
    // first, so a wrong run would already be counted.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());

    // The state returns to none at once, while Close reaches the portal later over the bus, hence
    // the wait.
    hotKey->unregisterKey();
    EXPECT_EQ(hotKey->binding().state, HotKeyBinding::State::none);
    EXPECT_TRUE(QTest::qWaitFor([&] { return portal.sessionCloses == 1; }, 20000)) << "the session was closed";
}

TEST_F(PortalGlobalHotKeyTest, AKeyChangedInTheDesktopsSettingsIsReported) {
    StandInShortcutsPortal portal(desktop());
    serve(&portal);
    ASSERT_TRUE(hotKey->registerKey(KeyCombination::recorderToggle()));
    ASSERT_TRUE(settlesOn(HotKeyBinding::State::bound));
    portal.rebind(QStringLiteral("Ctrl+Shift+F12"));
    // The new trigger arrives only through ShortcutsChanged, so the binding and the observer's
    // last report both follow the desktop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hotKey->binding().trigger == "Ctrl+Shift+F12"; }, 20000));
    EXPECT_EQ(bindings.back().trigger, "Ctrl+Shift+F12");
}

// Both cases share one hot key and give the same problem text. In the first nothing owns the
// portal's name; the second serves an object that lacks the GlobalShortcuts interface.
TEST_F(PortalGlobalHotKeyTest, ADesktopWithoutTheShortcutsInterfaceRefusesInPlainWords) {
    StandInPortalWithoutShortcuts chooserOnly;
    const struct {
        const char* what;
        QObject* portal;
    } cases[] = {{"no portal at all", nullptr}, {"a portal without the interface", &chooserOnly}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the second case serves, so the first runs with the portal name unowned.
        if (c.portal != nullptr) serve(c.portal);
        ASSERT_TRUE(hotKey->registerKey(KeyCombination::recorderToggle()));
        ASSERT_TRUE(settlesOn(HotKeyBinding::State::refused));
        EXPECT_EQ(hotKey->binding().problem, "This desktop does not offer global shortcuts to applications.");
    }
}

// preferredTrigger is static and needs no bus; for example Shift and Super with '5' give
// SHIFT+LOGO+5, with LOGO standing for Super.
TEST(PortalGlobalHotKeyTrigger, NamesTheKeyAsTheShortcutsSpecificationDoes) {
    const struct {
        KeyCombination key;
        const char* trigger;
    } cases[] = {
        {KeyCombination::recorderToggle(), "CTRL+ALT+r"},
        {{'5', KeyCombination::shift | KeyCombination::super}, "SHIFT+LOGO+5"},
        {{0xffbe /* F1 */, KeyCombination::control}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(PortalGlobalHotKey::preferredTrigger(c.key), c.trigger) << c.trigger;
}

}  // namespace lumivid::shortcuts_test

#include "portal_global_hot_key_test.moc"
