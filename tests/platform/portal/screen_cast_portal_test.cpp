// The screen-cast portal client against a stand-in for the desktop's portal, on this program's
// private session bus.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QTest>

#include "platform/screen_cast/screen_cast_portal.h"
#include "support/wait_until.h"
#include "tests/platform/portal/portal_test_bus.h"
#include "tests/platform/portal/screen_cast_portal_stand_in.h"

namespace lumivid {
namespace {

using test::ScreenCastPortalStandIn;
using Answer = ScreenCastPortalStandIn::Answer;
using Behaviour = ScreenCastPortalStandIn::Behaviour;
using namespace std::chrono_literals;

// The parent window every request in this file names; the display test checks that Start receives
// exactly this string, unchanged.
const QString kParentWindow = QStringLiteral("x11:3a00007");

// A byte written into the remote comes out at the stand-in's end of it: a real, open socket.
bool carriesAByte(int remote, int peer) {
    const char sent = 'r';
    // A failed or short write returns before the read, which could otherwise wait on a socket with
    // nothing in it.
    if (::write(remote, &sent, 1) != 1) return false;
    char received = 0;
    return ::read(peer, &received, 1) == 1 && received == sent;
}

// An option left out gives nullopt, not an empty QVariant, so tests can tell "not sent" from "sent
// with some value" by comparing against std::nullopt.
std::optional<QVariant> option(const ScreenCastPortalStandIn::Call& call, const char* key) {
    const QString name = QString::fromLatin1(key);
    return call.options.contains(name) ? std::optional(call.options.value(name)) : std::nullopt;
}

// The portal's calls of one method, in order.
std::vector<ScreenCastPortalStandIn::Call> callsOf(const ScreenCastPortalStandIn& standIn, const char* method) {
    // Filters one snapshot of calls(), so the order within one method matches the order the portal
    // was asked.
    std::vector<ScreenCastPortalStandIn::Call> found;
    for (const auto& call : standIn.calls())
        if (call.method == QLatin1String(method)) found.push_back(call);
    return found;
}

// Each test reads the portal client's results only through started_ and endings_, which the
// callbacks passed in begin() fill.
class ScreenCastPortalTest : public ::testing::Test {
protected:
    // Every test stops here when the private bus address is empty, so none runs against some other
    // bus.
    void SetUp() override { ASSERT_FALSE(test::portalTestBusAddress().isEmpty()) << "no private session bus"; }

    static std::unique_ptr<ScreenCastPortalStandIn> standIn(Behaviour behaviour = {}) {
        auto made = std::make_unique<ScreenCastPortalStandIn>(test::portalTestBusAddress(), std::move(behaviour));
        // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
        // void; a failed registration is reported and the test fails later on its own.
        EXPECT_TRUE(made->registered());
        return made;
    }

    static ScreenCastRequest displayRequest() { return {ScreenCastSource::monitor, kParentWindow}; }

    // Starts a session and waits for the portal's word.
    Result<ScreenCastGrant> startAndWait(ScreenCastPortal& portal, const ScreenCastRequest& request) {
        // A wait that gives up becomes a platform Error, so callers get a failed Result to report
        // instead of reading an empty started_.
        begin(portal, request);
        if (!test::waitUntil([this] { return started_.has_value(); }))
            return Error(ErrorDomain::platform, "the portal client never answered");
        // started_ is moved out and reset so a second start in the same case, as in the two
        // recordings of the restore-token test, waits for its own answer.
        Result<ScreenCastGrant> result = std::move(*started_);
        started_.reset();
        return result;
    }

    void begin(ScreenCastPortal& portal, const ScreenCastRequest& request) {
        // Cleared first so a result left from an earlier start in the same case is not taken for
        // this one's.
        started_.reset();
        // The first callback stores the single start result; the second appends every session
        // ending the client reports, which tests later count.
        portal.start(
            request, [this](Result<ScreenCastGrant> result) { started_.emplace(std::move(result)); },
            [this](const Error& error) { endings_.push_back(error); });
        // Every answer comes over the bus, so start must return before calling back; a result here
        // means the client answered without the portal.
        EXPECT_FALSE(started_.has_value()) << "answered before the portal could";
    }

    // Whatever the portal sent before this is through: a question on the same connection, to the
    // same portal, answered after it, then the events it brought.
    static void roundTrip() {
        // The probe's own result is dropped; only where its reply falls in the connection's order
        // matters.
        std::ignore = ScreenCastPortal::probe();
        QCoreApplication::processEvents();
    }

    // Empty until the start callback runs; holds either the grant or the error.
    std::optional<Result<ScreenCastGrant>> started_;
    // Never cleared by the fixture itself; tests that loop over cases clear it per row.
    std::vector<Error> endings_;
};

TEST_F(ScreenCastPortalTest, HandsOutTheStreamOfTheSourceTheUserChose) {
    Behaviour window;
    window.nodeId = 77;
    window.size = {800, 600};
    window.sourceType = 2;
    Behaviour displaysOnly;
    displaysOnly.sourceTypes = 1;
    // A position away from the origin, so the check below proves the position is copied and not
    // left at its default.
    displaysOnly.position = {1920, 0};
    Behaviour quick;
    quick.answersBeforeReply = true;
    Behaviour namedByString;
    namedByString.sessionHandleAsString = true;
    Behaviour unnamedKinds;
    // Version 2 with sourceType reset: the grant carries no source kind, so the client must keep
    // the kind it asked for, window here.
    unnamedKinds.version = 2;
    unnamedKinds.sourceType.reset();
    unnamedKinds.nodeId = 5;
    struct Case {
        const char* what;
        ScreenCastSources asked;
        Behaviour behaviour;
        // The types bitmask expected in SelectSources, 1 for displays and 2 for windows as in
        // Behaviour; the "either" row asks for both and expects 1, the client narrowing the
        // request to what displaysOnly offers.
        uint typesAsked;
        ScreenCastSource granted;
    };
    const Case cases[] = {
        {"a display", ScreenCastSource::monitor, {}, 1, ScreenCastSource::monitor},
        {"a window", ScreenCastSource::window, window, 2, ScreenCastSource::window},
        {"either, of a portal that records only displays", ScreenCastSource::monitor | ScreenCastSource::window,
         displaysOnly, 1, ScreenCastSource::monitor},
        {"every answer before the reply to its question", ScreenCastSource::monitor, quick, 1,
         ScreenCastSource::monitor},
        {"a session named by a string", ScreenCastSource::monitor, namedByString, 1, ScreenCastSource::monitor},
        {"a window of a portal that does not name the kind", ScreenCastSource::window, unnamedKinds, 2,
         ScreenCastSource::window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto portalOnBus = standIn(c.behaviour);
        ScreenCastPortal portal;
        Result<ScreenCastGrant> granted = startAndWait(portal, {c.asked, kParentWindow});
        ASSERT_TRUE(granted.ok()) << granted.error().describe();

        // One call of each method, in exactly this order, with no retries or extra probes in
        // between.
        EXPECT_EQ(portalOnBus->methods(),
                  QStringList({"CreateSession", "SelectSources", "Start", "OpenPipeWireRemote"}));
        ASSERT_EQ(portalOnBus->sessions().size(), 1);
        // Every call, including OpenPipeWireRemote, names the one session CreateSession made.
        for (const auto& call : portalOnBus->calls()) EXPECT_EQ(call.session, portalOnBus->sessions().front());
        const auto select = callsOf(*portalOnBus, "SelectSources").front();
        EXPECT_EQ(option(select, "types"), QVariant(c.typesAsked));
        // multiple is sent as false, matching the single source the grant is checked for below.
        EXPECT_EQ(option(select, "multiple"), QVariant(false));
        EXPECT_EQ(callsOf(*portalOnBus, "Start").front().parentWindow, kParentWindow);

        ASSERT_EQ(granted->sources.size(), 1u);
        const ScreenCastGrant::Source& source = granted->sources.front();
        // Node, size and position come straight from the Behaviour's one stream, so each row's own
        // values are expected back.
        EXPECT_EQ(source.stream.nodeId, c.behaviour.nodeId);
        EXPECT_EQ(source.stream.size, c.behaviour.size);
        EXPECT_EQ(source.stream.position, c.behaviour.position);
        EXPECT_EQ(source.type, c.granted);
        ASSERT_TRUE(granted->pipeWire.valid());
        // With openRemote empty the remote is one end of a socket pair, so a byte written on it
        // must reach remotePeer().
        EXPECT_TRUE(carriesAByte(granted->pipeWire.get(), portalOnBus->remotePeer()));

        const int remote = granted->pipeWire.get();
        // takeStream hands the descriptor to the caller: the number is unchanged and the grant no
        // longer holds it.
        const UniqueFd taken(granted->takeStream().pipeWireFd);
        EXPECT_EQ(taken.get(), remote);
        EXPECT_FALSE(granted->pipeWire.valid()) << "the grant still holds the remote it gave away";
    }
}

// The expected mode is the best the portal offers, metadata (4) before embedded (2) before hidden
// (1); e.g. offered 1|2 = 3 asks for 2 and grants embedded.
TEST_F(ScreenCastPortalTest, AsksForThePointerAsMetadataWhereThePortalOffersIt) {
    struct Case {
        const char* what;
        uint32_t version;
        uint32_t offered;
        std::optional<uint> asked;
        ScreenCastCursor granted;
    };
    const Case cases[] = {
        {"metadata among the modes", 4, 1 | 2 | 4, 4, ScreenCastCursor::metadata},
        {"the pointer in the picture at best", 4, 1 | 2, 2, ScreenCastCursor::embedded},
        {"only without a pointer", 4, 1, 1, ScreenCastCursor::hidden},
        {"a portal from before the modes", 1, 0, std::nullopt, ScreenCastCursor::hidden},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Behaviour behaviour;
        behaviour.version = c.version;
        behaviour.cursorModes = c.offered;
        const auto portalOnBus = standIn(behaviour);
        ScreenCastPortal portal;
        Result<ScreenCastGrant> granted = startAndWait(portal, displayRequest());
        ASSERT_TRUE(granted.ok()) << granted.error().describe();
        const auto select = callsOf(*portalOnBus, "SelectSources").front();
        EXPECT_EQ(option(select, "cursor_mode"), c.asked ? std::optional(QVariant(*c.asked)) : std::nullopt);
        EXPECT_EQ(granted->cursorMode, c.granted);
        // Only the metadata mode marks the stream as carrying the pointer as metadata.
        EXPECT_EQ(granted->sources.front().stream.cursorAsMetadata, c.granted == ScreenCastCursor::metadata);
    }
}

// Two recordings run on one client object, so the second shows that what the first saved is read
// back and sent.
TEST_F(ScreenCastPortalTest, SendsTheSavedRestoreTokenAndSavesTheNewOne) {
    struct Case {
        const char* what;
        uint32_t version;
        QString savedBefore;
    };
    const Case cases[] = {
        {"the first recording", 4, {}},
        {"with a token kept from an earlier run", 4, QStringLiteral("restore-earlier")},
        {"a portal that cannot remember", 3, QStringLiteral("restore-earlier")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Behaviour behaviour;
        behaviour.version = c.version;
        const auto portalOnBus = standIn(behaviour);
        QString saved = c.savedBefore;
        int saves = 0;
        ScreenCastPortalSetup setup;
        // The client reads and writes tokens only through these two functions; saved stands for
        // the storage and saves counts the writes.
        setup.tokens.load = [&saved] { return saved; };
        setup.tokens.save = [&saved, &saves](const QString& token) {
            saved = token;
            ++saves;
        };
        ScreenCastPortal portal(setup);
        for (int recording = 0; recording < 2; ++recording) {
            Result<ScreenCastGrant> granted = startAndWait(portal, displayRequest());
            ASSERT_TRUE(granted.ok()) << granted.error().describe();
            // Stopped between recordings so the second start begins with no session open.
            portal.stop();
        }

        // Version 4 is where these cases switch from remembering to not; version 3 gets no persist
        // option and no tokens.
        const bool remembers = c.version >= 4;
        const QStringList handedOut = portalOnBus->restoreTokens();
        ASSERT_EQ(handedOut.size(), remembers ? 2 : 0);
        const auto selects = callsOf(*portalOnBus, "SelectSources");
        ASSERT_EQ(selects.size(), 2u);
        // The first SelectSources carries the earlier token only when one was saved and the portal
        // can remember; an empty saved value means no restore_token key at all.
        const std::optional<QVariant> firstSent =
            remembers && !c.savedBefore.isEmpty() ? std::optional(QVariant(c.savedBefore)) : std::nullopt;
        EXPECT_EQ(option(selects[0], "restore_token"), firstSent);
        // The second recording sends the token the first was handed, showing save updated what
        // load later returns.
        EXPECT_EQ(option(selects[1], "restore_token"),
                  remembers ? std::optional(QVariant(handedOut[0])) : std::nullopt);
        for (const auto& select : selects)
            EXPECT_EQ(option(select, "persist_mode"), remembers ? std::optional(QVariant(2u)) : std::nullopt);
        // On version 3 the earlier token survives untouched and save is never called.
        EXPECT_EQ(saved, remembers ? handedOut.back() : c.savedBefore);
        EXPECT_EQ(saves, remembers ? 2 : 0);
    }
}

TEST_F(ScreenCastPortalTest, ReportsARefusalAFailureOrSilenceInPlainWords) {
    const Answer ok = Answer::grant;
    const Answer no = Answer::cancel;
    const Answer bad = Answer::fail;
    const Answer mute = Answer::never;
    // Builds a Behaviour whose three requests answer as given, everything else at its default.
    const auto answering = [](Answer create, Answer select, Answer start) {
        Behaviour behaviour;
        behaviour.createSession = create;
        behaviour.selectSources = select;
        behaviour.start = start;
        return behaviour;
    };
    Behaviour refusesRemote;
    refusesRemote.refusesRemote = true;
    Behaviour hangs;
    hangs.hangs = true;
    Behaviour withoutScreenCast;
    withoutScreenCast.hasScreenCast = false;
    Behaviour displaysOnly;
    displaysOnly.sourceTypes = 1;
    // What else the row does: a wait made short (to be waited out), or the desktop ending the
    // session while its chooser is up.
    enum class Twist { none, shortCallWait, shortAnswerWait, shortChooserWait, sessionEndsInChooser };
    using Code = ScreenCastCode;
    const ScreenCastSources display = ScreenCastSource::monitor;
    struct Case {
        const char* what;
        std::optional<Behaviour> portal;
        ScreenCastSources asked;
        Twist twist;
        Code code;
    };
    // Cancel gives refused, fail gives failed, never plus a short wait gives timedOut, and no
    // service, no interface or an unsupported kind gives unavailable.
    const Case cases[] = {
        {"the user cancels the chooser", answering(ok, ok, no), display, Twist::none, Code::refused},
        {"the user cancels before the chooser", answering(ok, no, ok), display, Twist::none, Code::refused},
        {"the portal cannot make the session", answering(bad, ok, ok), display, Twist::none, Code::failed},
        {"the portal cannot start", answering(ok, ok, bad), display, Twist::none, Code::failed},
        {"the remote is refused", refusesRemote, display, Twist::none, Code::failed},
        {"the session ends in the chooser", answering(ok, ok, mute), display, Twist::sessionEndsInChooser,
         Code::failed},
        {"no reply at all", hangs, display, Twist::shortCallWait, Code::timedOut},
        {"no answer about the session", answering(mute, ok, ok), display, Twist::shortAnswerWait, Code::timedOut},
        {"no answer about the sources", answering(ok, mute, ok), display, Twist::shortAnswerWait, Code::timedOut},
        {"no answer from the chooser in the time given", answering(ok, ok, mute), display, Twist::shortChooserWait,
         Code::timedOut},
        {"no portal on the bus", std::nullopt, display, Twist::none, Code::unavailable},
        {"a desktop portal without screen casting", withoutScreenCast, display, Twist::none, Code::unavailable},
        {"a window, of a portal that records only displays", displaysOnly, ScreenCastSource::window, Twist::none,
         Code::unavailable},
    };
    // Short enough that the timedOut rows finish quickly; each Twist shortens only one of the
    // client's three waits.
    constexpr auto kShort = std::chrono::milliseconds{500};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is shared by every row, so endings left by an earlier row would break the
        // empty check below.
        endings_.clear();
        std::unique_ptr<ScreenCastPortalStandIn> portalOnBus;
        if (c.portal) portalOnBus = standIn(*c.portal);
        ScreenCastPortalSetup setup;
        if (c.twist == Twist::shortCallWait) setup.callTimeout = kShort;
        if (c.twist == Twist::shortAnswerWait) setup.answerTimeout = kShort;
        if (c.twist == Twist::shortChooserWait) setup.chooserTimeout = kShort;
        ScreenCastPortal portal(setup);
        begin(portal, {c.asked, kParentWindow});
        if (c.twist == Twist::sessionEndsInChooser) {
            // Start is left unanswered (mute), so the session is ended only once its request
            // exists, as a desktop would while its chooser is up.
            ASSERT_TRUE(test::waitUntil([&] { return !callsOf(*portalOnBus, "Start").empty(); }));
            portalOnBus->endSession();
        }
        ASSERT_TRUE(test::waitUntil([this] { return started_.has_value(); }));

        // A failure reaches the start callback only; endings_ stays empty, so a start that failed
        // is never also reported as an ending.
        ASSERT_FALSE(started_->ok());
        const Error& error = started_->error();
        EXPECT_TRUE(error.is(c.code)) << error.describe();
        // Both a message and a cause are required, and the message must hold no bus names, leaving
        // those details to the cause.
        EXPECT_FALSE(error.message.empty());
        EXPECT_FALSE(error.cause.empty());
        EXPECT_EQ(error.message.find("org.freedesktop"), std::string::npos) << "bus words in the user's message";
        EXPECT_TRUE(endings_.empty());
        if (!portalOnBus) continue;
        // Whatever the portal made for this recording is closed, the chooser first.
        if (c.code == Code::timedOut) {
            // The call left unanswered is always the last one asked, and its request object must
            // be closed by the client.
            const QString unanswered = portalOnBus->calls().back().handle;
            EXPECT_TRUE(test::waitUntil([&] { return portalOnBus->closedRequests().contains(unanswered); }));
        }
        // A session the desktop ended is not closed again by the client, as in the session-end
        // test below.
        if (c.twist != Twist::sessionEndsInChooser) {
            // Comparing whole lists requires every session made to be closed, in the order made;
            // with no session both lists are empty.
            EXPECT_TRUE(test::waitUntil([&] { return portalOnBus->closedSessions() == portalOnBus->sessions(); }));
        }
        if (c.code == Code::unavailable) {
            // Unavailable is decided before CreateSession, so no session is ever made in those
            // rows.
            EXPECT_TRUE(portalOnBus->sessions().isEmpty());
        }
    }
}

// A portal that had the user's choice and then did not start the stream (the wlroots one on a
// desktop without DMA-BUF answers Start so): the user is told which portal, by the backend on
// the bus that shares screens, and what to do.
TEST_F(ScreenCastPortalTest, AStartThatFailsNamesTheDesktopsPortal) {
    struct Case {
        const char* what;
        std::optional<QString> backendOnBus;
        std::string named;
    };
    const Case cases[] = {
        {"the wlroots backend", QStringLiteral("org.freedesktop.impl.portal.desktop.wlr"),
         "The desktop’s screen-sharing portal (xdg-desktop-portal-wlr) did not start the stream."},
        {"KDE's backend", QStringLiteral("org.freedesktop.impl.portal.desktop.kde"),
         "The desktop’s screen-sharing portal (xdg-desktop-portal-kde) did not start the stream."},
        {"no backend to be found", std::nullopt, "The desktop’s screen-sharing portal did not start the stream."},
    };
    // Nothing but the bus names the backend here.
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    // Kept apart from the value because qgetenv gives an empty array for both unset and empty;
    // this way an unset variable stays unset afterwards.
    const bool hadDesktop = qEnvironmentVariableIsSet("XDG_CURRENT_DESKTOP");
    qunsetenv("XDG_CURRENT_DESKTOP");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<QDBusConnection> backend;
        // A second connection under a fixed name claims the backend's service name on the private
        // bus, which is how the client learns which portal answered.
        const QString connection = QStringLiteral("screen-cast-backend");
        if (c.backendOnBus) {
            backend = QDBusConnection::connectToBus(test::portalTestBusAddress(), connection);
            ASSERT_TRUE(backend->registerService(*c.backendOnBus)) << backend->lastError().message().toStdString();
        }
        Behaviour failsToStart;
        failsToStart.start = Answer::fail;
        const auto portalOnBus = standIn(failsToStart);
        ScreenCastPortal portal;
        const Result<ScreenCastGrant> started = startAndWait(portal, displayRequest());
        ASSERT_FALSE(started.ok());
        EXPECT_TRUE(started.error().is(ScreenCastCode::failed)) << started.error().describe();
        // rfind from position 0 checks the message begins with the named sentence; what to do may
        // follow it.
        EXPECT_EQ(started.error().message.rfind(c.named, 0), 0u) << started.error().message;
        EXPECT_NE(started.error().cause.find("Start ended with response 2"), std::string::npos)
            << started.error().cause;
        if (backend) {
            // The connection object goes before disconnecting by name, so the next row can connect
            // and register under the same name.
            backend.reset();
            QDBusConnection::disconnectFromBus(connection);
        }
    }
    if (hadDesktop) qputenv("XDG_CURRENT_DESKTOP", desktop);
}

// The source list asks what the portal offers on a thread of its own, which runs no event loop.
TEST_F(ScreenCastPortalTest, ProbeAnswersOnAThreadWithoutAnEventLoop) {
    Behaviour displaysOnly;
    displaysOnly.sourceTypes = 1;
    struct Case {
        const char* what;
        Behaviour behaviour;
        ScreenCastSources offered;
    };
    const Case cases[] = {
        {"displays and windows", {}, ScreenCastSource::monitor | ScreenCastSource::window},
        {"displays only", displaysOnly, ScreenCastSource::monitor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto portal = standIn(c.behaviour);
        std::optional<Result<ScreenCastOffer>> answer;
        // The thread is joined before answer is read, so the write inside it is finished and
        // visible.
        std::thread([&answer] { answer.emplace(ScreenCastPortal::probe()); }).join();
        ASSERT_TRUE(answer);
        // The Result tests true only when it holds an offer.
        ASSERT_TRUE(*answer) << answer->error().describe();
        EXPECT_EQ((*answer)->sources, c.offered);
    }
}

TEST_F(ScreenCastPortalTest, ReportsTheDesktopEndingTheSessionOnce) {
    const auto portalOnBus = standIn();
    ScreenCastPortal portal;
    Result<ScreenCastGrant> granted = startAndWait(portal, displayRequest());
    ASSERT_TRUE(granted.ok()) << granted.error().describe();
    EXPECT_TRUE(endings_.empty());

    // Ended twice to check that only one ending is reported.
    portalOnBus->endSession();
    portalOnBus->endSession();
    ASSERT_TRUE(test::waitUntil([this] { return !endings_.empty(); }));
    // Lets any second end signal arrive and be delivered before the count is checked.
    roundTrip();
    ASSERT_EQ(endings_.size(), 1u);
    EXPECT_TRUE(endings_.front().is(ScreenCastCode::ended)) << endings_.front().describe();

    // Ended by the desktop: nothing is left for the application to close.
    portal.stop();
    roundTrip();
    EXPECT_TRUE(portalOnBus->closedSessions().isEmpty());
}

TEST_F(ScreenCastPortalTest, StoppingClosesWhatThePortalHoldsAndHearsNothingMore) {
    struct Case {
        const char* what;
        Answer start;
    };
    const Case cases[] = {
        {"while the chooser is up", Answer::never},
        {"after the grant", Answer::grant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        endings_.clear();
        Behaviour behaviour;
        behaviour.start = c.start;
        const auto portalOnBus = standIn(behaviour);
        ScreenCastPortal portal;
        begin(portal, displayRequest());
        // In the grant row started_ is cleared once the grant is in, so the checks at the end see
        // only callbacks that came after stop.
        if (c.start == Answer::grant) {
            ASSERT_TRUE(test::waitUntil([this] { return started_.has_value(); }));
            ASSERT_TRUE(started_->ok()) << started_->error().describe();
            started_.reset();
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return !callsOf(*portalOnBus, "Start").empty(); }));
        }
        // The Start request's handle, which the late answer below is sent to.
        const QString startRequest = callsOf(*portalOnBus, "Start").front().handle;

        portal.stop();
        // stop closes every session it made, whether or not the grant had come.
        EXPECT_TRUE(test::waitUntil([&] { return portalOnBus->closedSessions() == portalOnBus->sessions(); }));
        if (c.start == Answer::never) {
            // With the chooser still up, the pending Start request is closed too.
            EXPECT_TRUE(test::waitUntil([&] { return portalOnBus->closedRequests().contains(startRequest); }));
        }
        // A late answer and the session's end are not heard.
        portalOnBus->respond(startRequest, 0);
        portalOnBus->endSession();
        roundTrip();
        EXPECT_FALSE(started_.has_value());
        EXPECT_TRUE(endings_.empty());
    }
}

TEST_F(ScreenCastPortalTest, TheCallerMayDropThePortalFromItsOwnCallback) {
    enum class DroppedOn { grant, refusal, end };
    struct Case {
        const char* what;
        DroppedOn droppedOn;
    };
    const Case cases[] = {
        {"on the grant", DroppedOn::grant},
        {"on a refusal", DroppedOn::refusal},
        {"on the session's end", DroppedOn::end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Behaviour behaviour;
        // Only the refusal row changes Start, to cancel, so the first callback gets a failed
        // result.
        if (c.droppedOn == DroppedOn::refusal) behaviour.start = Answer::cancel;
        const auto portalOnBus = standIn(behaviour);
        auto portal = std::make_unique<ScreenCastPortal>();
        bool granted = false;
        bool dropped = false;
        portal->start(
            displayRequest(),
            [&](Result<ScreenCastGrant> result) {
                granted = result.ok();
                // In the end row the client is kept through the grant so it can be dropped later
                // from the ending callback.
                if (c.droppedOn == DroppedOn::end) return;
                // Destroys the client from inside its own callback; the row passes only if nothing
                // after this touches the freed object.
                portal.reset();
                dropped = true;
            },
            [&](const Error&) {
                portal.reset();
                dropped = true;
            });
        if (c.droppedOn == DroppedOn::end) {
            ASSERT_TRUE(test::waitUntil([&] { return granted; }));
            portalOnBus->endSession();
        }
        ASSERT_TRUE(test::waitUntil([&] { return dropped; }));
        // Whichever callback ran, the client has been destroyed.
        EXPECT_EQ(portal, nullptr);
        // The session goes with the portal, closed by whichever side ended first.
        if (c.droppedOn == DroppedOn::grant) {
            // Only the grant row checks that the client closed the session on its way out; in the
            // end row the desktop had ended it first.
            EXPECT_TRUE(test::waitUntil([&] { return portalOnBus->closedSessions() == portalOnBus->sessions(); }));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace
}  // namespace lumivid
