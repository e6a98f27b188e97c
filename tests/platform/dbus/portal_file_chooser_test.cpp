// The desktop's chooser through the file-chooser portal, on a private session bus where the test
// plays the portal on a connection of its own, as the desktop's portal is another process.

#include <gtest/gtest.h>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QTest>

#include <optional>

#include "platform/desktop/portal_file_chooser.h"

namespace lumivid {
namespace {

// Used both to open the fake portal's connection in PortalOnBus and to look it up again in
// FakePortal::bus(), so the two always name the same connection.
constexpr const char* kFakePortalConnection = "lumivid-fake-portal";

// The request object the portal makes for each question; Close takes its chooser away.
class FakePortalRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

public:
    // closed_ refers to the portal's list, so a request must not outlive its FakePortal; OpenFile
    // parents each request to the portal for that reason.
    explicit FakePortalRequest(QStringList& closed, QString handle) : closed_(closed), handle_(std::move(handle)) {}

public slots:
    // Records which handle was closed, so a test can check that the chooser closed exactly its own
    // request.
    void Close() { closed_ << handle_; }

private:
    QStringList& closed_;
    QString handle_;
};

// One of the portal's filters as text: "Movies: *.mov *.mp4".
QString filterText(const QDBusArgument& argument) {
    // Reads one (sa(us)) structure: the filter name, then an array of (kind, pattern) pairs. For
    // example, ("Movies", [(0,"*.mov"), (0,"*.mp4")]) gives "Movies: *.mov *.mp4".
    QString name;
    QStringList patterns;
    argument.beginStructure();
    argument >> name;
    argument.beginArray();
    while (!argument.atEnd()) {
        uint kind = 0;
        QString pattern;
        argument.beginStructure();
        argument >> kind >> pattern;
        argument.endStructure();
        // Kind 0 is a glob and is kept as is; any other kind is shown with a "mime:" prefix.
        patterns << (kind == 0 ? pattern : QStringLiteral("mime:") + pattern);
    }
    argument.endArray();
    argument.endStructure();
    return name + QStringLiteral(": ") + patterns.join(QLatin1Char(' '));
}

QStringList filterTexts(const QVariant& value) {
    // Reads an array of filter structures, turning each one into text in order.
    QStringList texts;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) texts << filterText(argument);
    argument.endArray();
    return texts;
}

// The file-chooser portal: remembers each question, makes its request object where the portal's
// documentation says (or where an old portal did, ignoring the token), and answers when told.
class FakePortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)

public:
    struct Question {
        QString parentWindow;
        QString title;
        QVariantMap options;
        QString handle;
    };

    // Reported through the version property; the cases use 2, 3 and 4.
    uint portalVersion = 4;
    // When set, request paths are numbered by the portal itself and the caller's handle_token is
    // ignored.
    bool namesItsOwnRequests = false;
    // When set, OpenFile replies with an AccessDenied error instead of a request path.
    bool refuses = false;
    // Answers inside OpenFile, before its reply leaves.
    std::optional<std::pair<uint, QVariantMap>> answerAtOnce;
    std::vector<Question> questions;
    QStringList closed;

    uint version() const { return portalVersion; }

    // Sends the Response signal from the most recent question's request path, so only a chooser
    // listening on that path hears it. With no questions, the assertion fails and returns at once.
    void respond(uint response, const QVariantMap& results) {
        ASSERT_FALSE(questions.empty());
        QDBusMessage signal = QDBusMessage::createSignal(
            questions.back().handle, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << response << results;
        // Sent on the portal's own connection, so the signal comes from the portal's bus client.
        bus().send(signal);
    }

    static QDBusConnection bus() { return QDBusConnection(QString::fromLatin1(kFakePortalConnection)); }

public slots:
    QDBusObjectPath OpenFile(const QString& parentWindow, const QString& title, const QVariantMap& options) {
        // The error reply stands in for the normal one, so the empty path returned here is not
        // what the caller receives.
        if (refuses) {
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("no choosing here"));
            return {};
        }
        QString handle;
        if (namesItsOwnRequests) {
            // The numbered path cannot be known to the chooser until the reply arrives.
            handle = QStringLiteral("/org/freedesktop/portal/desktop/request/old/%1").arg(questions.size());
        } else {
            // Builds the path from the caller's unique name: the leading ':' is dropped and each
            // '.' becomes '_', then the token is appended. For example, ":1.42" with token "t1"
            // gives ".../request/1_42/t1".
            QString sender = message().service().mid(1);
            sender.replace(QLatin1Char('.'), QLatin1Char('_'));
            handle = QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + QLatin1Char('/') +
                     options.value(QStringLiteral("handle_token")).toString();
        }
        // Parented to the portal, so it is deleted with the portal and its reference to closed
        // stays valid.
        auto* request = new FakePortalRequest(closed, handle);
        request->setParent(this);
        bus().registerObject(handle, request, QDBusConnection::ExportAllSlots);
        questions.push_back({parentWindow, title, options, handle});
        // Here the Response signal leaves before OpenFile's reply, so the chooser hears it only if
        // it already listens on the path built from its own token.
        if (answerAtOnce) respond(answerAtOnce->first, answerAtOnce->second);
        return QDBusObjectPath(handle);
    }
};

// Plays the portal on the bus for its lifetime, on a connection that stays for the whole run:
// the portal is another client of the bus, as the desktop's is.
class PortalOnBus {
public:
    // Registers the portal with both slots and properties, so the version property can be read,
    // and then takes the portal's service name; registered() needs both steps to succeed.
    explicit PortalOnBus(FakePortal& portal) {
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kFakePortalConnection);
        registered_ = bus.registerObject(kObject, &portal,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties) &&
                      bus.registerService(kService);
    }
    ~PortalOnBus() {
        QDBusConnection bus = FakePortal::bus();
        bus.unregisterService(kService);
        // UnregisterTree also removes the request objects, whose paths all lie under the portal's
        // object path.
        bus.unregisterObject(kObject, QDBusConnection::UnregisterTree);
    }
    PortalOnBus(const PortalOnBus&) = delete;
    PortalOnBus& operator=(const PortalOnBus&) = delete;
    bool registered() const { return registered_; }

private:
    static constexpr const char* kService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kObject = "/org/freedesktop/portal/desktop";
    bool registered_ = false;
};

class PortalFileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "needs a session bus (the build runs this under dbus-run-session)";
    }

    // Sets every field, so that each one can be checked as a portal option.
    static FileChooserRequest folderRequest() {
        FileChooserRequest request;
        request.kind = FileChooserRequest::Kind::folder;
        request.title = QStringLiteral("Choose the export folder");
        request.acceptLabel = QStringLiteral("Use Folder");
        request.startFolder = QStringLiteral("/home/ann/Videos");
        request.parentWindow = QStringLiteral("x11:3a00007");
        return request;
    }

    // Uses Qt-style name filters, which should reach the portal as filter structures; the first
    // one also becomes current_filter.
    static FileChooserRequest movieRequest() {
        FileChooserRequest request;
        request.title = QStringLiteral("Choose a screen recording");
        request.nameFilters = {QStringLiteral("Movies (*.mov *.mp4)"), QStringLiteral("All files (*)")};
        return request;
    }

    // Opens a chooser and waits for the portal to hear the question.
    std::unique_ptr<FileChooser::Shown> ask(FakePortal& portal, const FileChooserRequest& request) {
        // The count taken before opening lets ask() spot a new question even when the portal
        // already holds earlier ones.
        const std::size_t before = portal.questions.size();
        auto shown = chooser.open(request, [this](const FileChooserAnswer& given) { answer = given; });
        EXPECT_FALSE(answer.has_value()) << "answered before the portal could";
        // The wait also ends on an answer, for choosers that answer without asking the portal at
        // all.
        EXPECT_TRUE(QTest::qWaitFor([&] { return portal.questions.size() > before || answer.has_value(); }, 20000));
        return shown;
    }

    bool waitForAnswer() {
        // Spins the event loop for up to 20 seconds until the fixture's answer is set.
        return QTest::qWaitFor([this] { return answer.has_value(); }, 20000);
    }

    // One chooser serves a whole test, across all its cases, so each case must reset answer
    // itself.
    PortalFileChooser chooser;
    std::optional<FileChooserAnswer> answer;
};

TEST_F(PortalFileChooserTest, AsksForAFolderOrAFileWithWhatTheCallerWants) {
    struct Case {
        const char* what;
        FileChooserRequest request;
        uint version;
        std::optional<bool> directory;
        std::optional<QString> acceptLabel;
        std::optional<QByteArray> currentFolder;
        QStringList filters;
    };
    const Case cases[] = {
        {"a folder", folderRequest(), 4, true, QStringLiteral("Use Folder"), QByteArray("/home/ann/Videos\0", 17), {}},
        {"a folder, from a portal that cannot start in one",
         folderRequest(),
         3,
         true,
         QStringLiteral("Use Folder"),
         std::nullopt,
         {}},
        {"a movie",
         movieRequest(),
         4,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         {QStringLiteral("Movies: *.mov *.mp4"), QStringLiteral("All files: *")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePortal portal;
        portal.portalVersion = c.version;
        PortalOnBus onBus(portal);
        ASSERT_TRUE(onBus.registered());
        // Kept alive for the rest of the iteration, so the request is not closed while its options
        // are checked.
        const auto shown = ask(portal, c.request);
        ASSERT_EQ(portal.questions.size(), 1u);
        const FakePortal::Question& asked = portal.questions.front();
        EXPECT_EQ(asked.title, c.request.title);
        EXPECT_EQ(asked.parentWindow, c.request.parentWindow);
        const QVariantMap& options = asked.options;
        // Every case expects a modal chooser that picks a single item.
        EXPECT_EQ(options.value(QStringLiteral("modal")), QVariant(true));
        EXPECT_EQ(options.value(QStringLiteral("multiple")), QVariant(false));
        // Returns nullopt when the key is absent, so a missing option can be told apart from one
        // set to a default value.
        const auto optional = [&](const char* key) {
            const QString name = QString::fromLatin1(key);
            return options.contains(name) ? std::optional<QVariant>(options.value(name)) : std::nullopt;
        };
        EXPECT_EQ(optional("directory"), c.directory ? std::optional<QVariant>(*c.directory) : std::nullopt);
        EXPECT_EQ(optional("accept_label"), c.acceptLabel ? std::optional<QVariant>(*c.acceptLabel) : std::nullopt);
        EXPECT_EQ(optional("current_folder"),
                  c.currentFolder ? std::optional<QVariant>(*c.currentFolder) : std::nullopt);
        // Without filters, no filters key may be sent at all; with them, the first filter is also
        // the current one.
        if (c.filters.isEmpty()) {
            EXPECT_FALSE(options.contains(QStringLiteral("filters")));
        } else {
            EXPECT_EQ(filterTexts(options.value(QStringLiteral("filters"))), c.filters);
            EXPECT_EQ(filterText(options.value(QStringLiteral("current_filter")).value<QDBusArgument>()),
                      c.filters.front());
        }
    }
}

TEST_F(PortalFileChooserTest, AnswersWithThePickACancelOrNoChooser) {
    using Outcome = FileChooserAnswer::Outcome;
    const QVariantMap none;
    // Builds a result holding a single URI.
    const auto uris = [](const char* uri) { return QVariantMap{{QStringLiteral("uris"), QStringList{uri}}}; };
    struct Case {
        const char* what;
        bool portalOnBus;
        uint version;
        bool namesItsOwnRequests;
        bool refuses;
        bool answersAtOnce;
        uint response;
        QVariantMap results;
        Outcome outcome;
        std::filesystem::path path;
    };
    const Case cases[] = {
        {"a folder chosen", true, 4, false, false, false, 0, uris("file:///srv/Exports"), Outcome::chosen,
         "/srv/Exports"},
        {"a name that is not UTF-8 keeps its bytes", true, 4, false, false, false, 0,
         uris("file:///srv/caf%E9%2050%25"), Outcome::chosen, "/srv/caf\xe9 50%"},
        {"an address naming this machine", true, 4, false, false, false, 0, uris("file://localhost/srv/Exports"),
         Outcome::chosen, "/srv/Exports"},
        {"the answer before the reply to the question", true, 4, false, false, true, 0, uris("file:///srv/Quick"),
         Outcome::chosen, "/srv/Quick"},
        {"an old portal naming its own request", true, 4, true, false, false, 0, uris("file:///srv/Old"),
         Outcome::chosen, "/srv/Old"},
        {"cancelled", true, 4, false, false, false, 1, none, Outcome::cancelled, {}},
        {"ended some other way", true, 4, false, false, false, 2, none, Outcome::cancelled, {}},
        {"a pick that is not a local file",
         true,
         4,
         false,
         false,
         false,
         0,
         uris("https://example.com/Exports"),
         Outcome::cancelled,
         {}},
        {"a pick with no address", true, 4, false, false, false, 0, none, Outcome::cancelled, {}},
        {"no portal on the bus", false, 4, false, false, false, 0, none, Outcome::unavailable, {}},
        {"a portal too old to choose folders", true, 2, false, false, false, 0, none, Outcome::unavailable, {}},
        {"a portal that refuses", true, 4, false, true, false, 0, none, Outcome::unavailable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's answer carries over between cases, so it is cleared first.
        answer.reset();
        FakePortal portal;
        portal.portalVersion = c.version;
        portal.namesItsOwnRequests = c.namesItsOwnRequests;
        portal.refuses = c.refuses;
        if (c.answersAtOnce) portal.answerAtOnce.emplace(c.response, c.results);
        std::optional<PortalOnBus> onBus;
        if (c.portalOnBus) {
            ASSERT_TRUE(onBus.emplace(portal).registered());
        }

        const auto shown = chooser.open(folderRequest(), [this](const FileChooserAnswer& given) { answer = given; });
        EXPECT_FALSE(answer.has_value()) << "answered before the portal could";
        // The test answers for the portal only when the portal is reached and has not already
        // answered inside OpenFile.
        const bool asksTheUser = c.outcome != Outcome::unavailable && !c.answersAtOnce;
        if (asksTheUser) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.questions.empty(); }, 20000));
            // Still up: the portal has not answered.
            QCoreApplication::processEvents();
            EXPECT_FALSE(answer.has_value());
            portal.respond(c.response, c.results);
        }
        if (c.namesItsOwnRequests) {
            // Heard only once the reply has named the request, which the portal cannot see.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // The answer is sent again on every poll, because responses sent before the
                    // chooser learns the numbered path from the reply are not heard.
                    portal.respond(c.response, c.results);
                    return answer.has_value();
                },
                20000));
        }
        ASSERT_TRUE(waitForAnswer());
        EXPECT_EQ(answer->outcome, c.outcome);
        EXPECT_EQ(answer->path, c.path);
        if (c.outcome == Outcome::unavailable) {
            EXPECT_FALSE(answer->cause.empty());
        }
        // A portal older than version 3 must receive no question at all.
        if (c.version < 3) {
            EXPECT_TRUE(portal.questions.empty()) << "a portal that would offer files was asked";
        }
    }
}

TEST_F(PortalFileChooserTest, DroppingTheChooserTakesItOffTheScreenUnanswered) {
    FakePortal portal;
    PortalOnBus onBus(portal);
    ASSERT_TRUE(onBus.registered());
    auto shown = ask(portal, folderRequest());
    ASSERT_EQ(portal.questions.size(), 1u);
    // Dropping the Shown handle must make the chooser call Close on exactly that request.
    shown.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.closed.isEmpty(); }, 20000));
    EXPECT_EQ(portal.closed, QStringList{portal.questions.front().handle});
    // A late answer is not heard.
    portal.respond(0, {{QStringLiteral("uris"), QStringList{QStringLiteral("file:///srv/Late")}}});
    // Something the portal sends after the late answer, to know the answer has been through.
    bool heard = false;
    // The late answer and this second question's answer come from the same portal connection, in
    // that order, so once heard is set the late answer has already been delivered.
    auto second = chooser.open(movieRequest(), [&](const FileChooserAnswer&) { heard = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return portal.questions.size() == 2; }, 20000));
    portal.respond(1, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard; }, 20000));
    // The late answer was aimed at the dropped chooser, so the fixture's answer stays empty.
    EXPECT_FALSE(answer.has_value());
}

TEST_F(PortalFileChooserTest, DroppingTheChooserBeforeThePortalHeardOfItIsQuiet) {
    FakePortal portal;
    PortalOnBus onBus(portal);
    ASSERT_TRUE(onBus.registered());
    bool heard = false;
    {
        // Dropped at once, before the portal has heard the question; its callback must never run.
        auto shown = chooser.open(folderRequest(), [&](const FileChooserAnswer&) { heard = true; });
    }
    // The next question gets its answer, and the first never does.
    auto next = chooser.open(movieRequest(), [this](const FileChooserAnswer& given) { answer = given; });
    // The new question is answered so that the test can finish; response 1 gives cancelled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !portal.questions.empty(); }, 20000));
    portal.respond(1, {});
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(answer->outcome, FileChooserAnswer::Outcome::cancelled);
    // The first chooser's callback never ran.
    EXPECT_FALSE(heard);
}

}  // namespace
}  // namespace lumivid

#include "portal_file_chooser_test.moc"
