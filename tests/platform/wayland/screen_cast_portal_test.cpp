/*
 * Proves that the desk's ScreenCast portal works as applications use it, on one WaylandDesk
 * started per suite with a painter client. The painter changes colour at an interval and writes
 * each colour it shows on standard output. Each test starts a session of its own through startCast
 * and reads its one stream through readFrames. It then waits with waitUntil for the frames or the
 * portal's answers to show what it expects: the display following the painter, the pointer, a cast
 * ended from the desktop, a refusing chooser and a restore token. Tests that change the chooser's
 * answer set it back at once, as the desk is shared.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <set>

#include "pipewire_frames.h"
#include "portal_screen_cast.h"
#include "support/wayland_desk.h"
#include "support/wait_until.h"

namespace lumivid::test {
namespace {

// A one-line account of a stream for failure messages.
std::string describe(const SeenFrames& seen) {
    return "frames " + std::to_string(seen.frames) + ", state " + seen.state + ", error " + seen.error;
}

// kMonitor is the source type PortalStream calls a monitor. The other two are the option values
// their names give, passed to SelectSources.
constexpr uint32_t kMonitor = 1;
constexpr uint32_t kCursorEmbedded = 2;
constexpr uint32_t kPersistUntilRevoked = 2;

// One desk and one painter for the suite: a desk takes a second or two to start. Every test
// casts in a session of its own.
class ScreenCastPortalTest : public ::testing::Test {
protected:
    // When tools are missing or the desk does not come up, it returns early and leaves reporting
    // that to SetUp, test by test.
    static void SetUpTestSuite() {
        if (!WaylandDesk::missingTools().isEmpty()) return;
        desk_ = std::make_unique<WaylandDesk>();
        if (!desk_->ready()) return;
        painter_ = &desk_->startClient(WaylandDesk::painterProgram(), {"--interval-ms", "100"});
        painterShows_ = desk_->waitForWindow("lumivid-wayland-painter");
    }
    // The painter pointer came from the desk, so it is cleared before the desk goes. The colours
    // seen are reset for any later suite.
    static void TearDownTestSuite() {
        painter_ = nullptr;
        painted_.clear();
        desk_.reset();
    }
    // Every test needs both the desk and the painter's window, and says which one is missing.
    void SetUp() override {
        LUMIVID_SKIP_WITHOUT_WAYLAND_DESK();
        ASSERT_TRUE(desk_->ready()) << desk_->error().toStdString();
        ASSERT_TRUE(painterShows_) << "the painter's window never showed: " << desk_->clientLog(1).toStdString();
    }

    // A session on the whole output, started as an application that records a display starts it.
    static std::unique_ptr<PortalScreenCast> startCast(const QVariantMap& options) {
        auto cast = std::make_unique<PortalScreenCast>(desk_->busAddress());
        // Defaults that ask for one monitor with the pointer drawn in.
        QVariantMap sources = {{"types", kMonitor}, {"multiple", false}, {"cursor_mode", kCursorEmbedded}};
        // Insert replaces existing keys, so the caller's options override the defaults. A "types"
        // key would replace kMonitor, while {"persist_mode", 2} is added alongside.
        for (auto it = options.begin(); it != options.end(); ++it) sources.insert(it.key(), it.value());
        // Each step runs only if the one before succeeded. A failure shows as no streams and an
        // error() text, which the tests print.
        if (cast->createSession() && cast->selectSources(sources)) cast->start();
        return cast;
    }
    static std::string portalLogs() {
        return (desk_->log("xdg-desktop-portal-wlr") + "\n" + desk_->log("xdg-desktop-portal")).toStdString();
    }
    // The reader of a started cast's one stream.
    static std::unique_ptr<PipeWireFrames> readFrames(PortalScreenCast& cast) {
        // Only a cast with exactly one stream is read; anything else gives null.
        if (cast.streams().size() != 1) return nullptr;
        const int remote = cast.openPipeWireRemote();
        if (remote < 0) return nullptr;
        // The descriptor passes to PipeWireFrames, which closes it even if it fails.
        return std::make_unique<PipeWireFrames>(remote, cast.streams().front().node);
    }

    // The colours the painter has shown so far, from the lines it writes.
    static const std::set<uint32_t>& painted() {
        // Reads only what the painter wrote since the last call. A line of three space-separated
        // fields has its second taken as a hex colour, and colours are kept across calls in
        // painted_.
        for (const QByteArray& line : painter_->readAllStandardOutput().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() == 3) painted_.insert(fields[1].toUInt(nullptr, 16));
        }
        return painted_;
    }

    // Shared by the whole suite, as set up in SetUpTestSuite.
    static std::unique_ptr<WaylandDesk> desk_;
    static QProcess* painter_;
    static bool painterShows_;
    static std::set<uint32_t> painted_;
};

std::unique_ptr<WaylandDesk> ScreenCastPortalTest::desk_;
QProcess* ScreenCastPortalTest::painter_ = nullptr;
bool ScreenCastPortalTest::painterShows_ = false;
std::set<uint32_t> ScreenCastPortalTest::painted_;

TEST_F(ScreenCastPortalTest, OffersTheDisplayAndAPointerMode) {
    PortalScreenCast cast(desk_->busAddress());
    // Both properties are bitmasks; the monitor bit must be offered, and at least one pointer
    // mode.
    EXPECT_NE(cast.property("AvailableSourceTypes").toUInt() & kMonitor, 0u);
    EXPECT_NE(cast.property("AvailableCursorModes").toUInt(), 0u);
}

TEST_F(ScreenCastPortalTest, FramesOfTheDisplayShowTheClientsChanges) {
    const auto cast = startCast({});
    ASSERT_EQ(cast->streams().size(), 1u) << cast->error().toStdString() << "\n" << portalLogs();
    // The one stream covers the whole display.
    EXPECT_EQ(cast->streams().front().size, QSize(desk_->width(), desk_->height()));
    const auto frames = readFrames(*cast);
    ASSERT_TRUE(frames) << cast->error().toStdString();

    // Three of the painter's colours at the display's centre: the stream follows the screen.
    const auto showsChanges = [&] {
        std::set<uint32_t> shown;
        for (const uint32_t colour : frames->seen().centreColours)
            if (painted().count(colour)) shown.insert(colour);
        return shown.size() >= 3;
    };
    const bool followed = waitUntil(showsChanges);
    const SeenFrames seen = frames->seen();
    ASSERT_TRUE(followed) << describe(seen) << "\n" << portalLogs();
    EXPECT_EQ(seen.width, desk_->width());
    EXPECT_EQ(seen.height, desk_->height());
}

TEST_F(ScreenCastPortalTest, PointerMovedWithSwaymsgShowsInTheFrames) {
    const auto cast = startCast({});
    // readFrames is called only with one stream, so a missing stream and a failed reader share the
    // one assertion.
    const auto frames = cast->streams().size() == 1 ? readFrames(*cast) : nullptr;
    ASSERT_TRUE(frames) << cast->error().toStdString() << "\n" << portalLogs();

    struct Place {
        int x;
        int y;
    };
    // Away from the centre, where the other test looks. A point inside the arrow, below its tip,
    // against one beside it on the painter's colour.
    const Place places[] = {{200, 150}, {900, 520}, {300, 600}};
    const auto arrowShowsAt = [&](const Place& place) {
        // Compares a pixel a little below and right of the tip with one 38 pixels further right on
        // the same row. They differ only when the arrow covers the first.
        return frames->pixel(place.x + 2, place.y + 6) != frames->pixel(place.x + 40, place.y + 6);
    };
    const Place* before = nullptr;
    for (const Place& place : places) {
        ASSERT_TRUE(desk_->sway(QString("seat - cursor set %1 %2").arg(place.x).arg(place.y)).ok);
        // Each move must show the arrow at its new point and gone from the previous one. `before`
        // points into `places`, so it stays valid across iterations.
        EXPECT_TRUE(waitUntil([&] { return arrowShowsAt(place) && (!before || !arrowShowsAt(*before)); }))
            << "no arrow at " << place.x << "," << place.y << " alone; " << describe(frames->seen());
        before = &place;
    }
}

TEST_F(ScreenCastPortalTest, EndingTheCastsFromTheDesktopEndsTheStream) {
    const auto cast = startCast({});
    const auto frames = cast->streams().size() == 1 ? readFrames(*cast) : nullptr;
    ASSERT_TRUE(frames) << cast->error().toStdString() << "\n" << portalLogs();
    // A first frame proves the stream runs before the cast is ended.
    ASSERT_TRUE(waitUntil([&] { return frames->seen().frames > 0; })) << describe(frames->seen());

    // Ending from the desktop must reach the stream as the node's removal, seen through the
    // registry.
    EXPECT_GE(desk_->endScreenCasts(), 1);
    EXPECT_TRUE(waitUntil([&] { return frames->seen().nodeGone; })) << describe(frames->seen());
}

TEST_F(ScreenCastPortalTest, AClosedChooserRefusesTheCast) {
    // The chooser is set back right after the start, so later tests share the display again.
    desk_->answerChooser(ChooserAnswer::Close);
    const auto cast = startCast({});
    desk_->answerChooser(ChooserAnswer::ShareTheDisplay);
    EXPECT_TRUE(cast->streams().empty());
    // Response code 1 is the user's refusal.
    EXPECT_EQ(cast->lastResponse(), 1) << cast->error().toStdString();
}

TEST_F(ScreenCastPortalTest, ARestoreTokenStartsTheCastWithoutTheChooser) {
    // Persisting until revoked is what makes Start return a restore token.
    const auto first = startCast({{"persist_mode", kPersistUntilRevoked}});
    ASSERT_EQ(first->streams().size(), 1u) << first->error().toStdString() << "\n" << portalLogs();
    const QString token = first->started().value("restore_token").toString();
    ASSERT_FALSE(token.isEmpty());
    // The first session is closed before the token is reused.
    ASSERT_TRUE(first->closeSession()) << first->error().toStdString();

    // A chooser that would refuse is never asked.
    desk_->answerChooser(ChooserAnswer::Close);
    // Succeeding here while the chooser would refuse shows that the token skipped the chooser.
    const auto again = startCast({{"persist_mode", kPersistUntilRevoked}, {"restore_token", token}});
    desk_->answerChooser(ChooserAnswer::ShareTheDisplay);
    ASSERT_EQ(again->streams().size(), 1u) << again->error().toStdString() << "\n" << portalLogs();
    const auto frames = readFrames(*again);
    ASSERT_TRUE(frames) << again->error().toStdString();
    EXPECT_TRUE(waitUntil([&] { return frames->seen().frames > 0; })) << describe(frames->seen());
    // The token to keep for the next start, which the portal may or may not renew.
    EXPECT_FALSE(again->started().value("restore_token").toString().isEmpty());
}

}  // namespace
}  // namespace lumivid::test
