// Which display a screen cast shares, from what the portal says of the stream and the desktop's
// own list of its displays; and that list as sway tells it over its IPC.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "platform/common/unique_fd.h"
#include "platform/screen/source_provider.h"
#include "platform/screen_cast/screen_cast_stream.h"
#include "platform/screen_cast/shared_display_match.h"
#include "platform/screen_cast/sway_outputs.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// Two displays of different sizes side by side. The twin has the left one's size at the right
// one's place, so size alone cannot tell the two apart.
const QRect kMatchLeft(0, 0, 1280, 720);
const QRect kMatchRight(1280, 0, 1024, 600);
const QRect kMatchRightTwin(1280, 0, 1280, 720);

// Builds a listed display whose id is its left edge plus one, giving each frame in these tables a
// distinct, nonzero id (x 0 gives 1, x 1280 gives 1281).
DisplayInfo listedDisplay(QRect frame, std::string connector, double scale = 1.0) {
    DisplayInfo display;
    display.id = static_cast<uint32_t>(frame.x() + 1);
    display.frame = frame;
    display.connector = std::move(connector);
    display.scale = scale;
    return display;
}

// Builds a stream whose placed flag records whether a position was given. Without one the position
// is a default QPoint, so only placed tells an unplaced stream from one at the origin.
ScreenCastStream streamOf(QSize size, std::optional<QPoint> position) {
    ScreenCastStream stream;
    stream.size = size;
    stream.placed = position.has_value();
    stream.position = position.value_or(QPoint());
    return stream;
}

// The wlroots portal (0.7) says every display is at (0, 0) and gives its pictures' size; GNOME's
// and KDE's say where it is. What cannot be told leaves every display it may be.
TEST(SharedDisplayMatch, NamesTheDisplayOnlyWhereTheStreamCanBeNoOther) {
    struct Case {
        const char* what;
        std::vector<DisplayInfo> listed;
        std::optional<std::vector<CompositorOutput>> compositor;
        ScreenCastStream stream;
        std::vector<QRect> mayBe;
    };
    const std::vector<DisplayInfo> unlike = {listedDisplay(kMatchLeft, "HEADLESS-1"),
                                             listedDisplay(kMatchRight, "HEADLESS-2")};
    // Displays of equal size, where only a worked-out position can pick one.
    const std::vector<DisplayInfo> twins = {listedDisplay(kMatchLeft, "HEADLESS-1"),
                                            listedDisplay(kMatchRightTwin, "HEADLESS-2")};
    // Through XWayland a display scaled by 2 is listed at its logical size, with no scale.
    const std::vector<DisplayInfo> scaled = {listedDisplay(QRect(0, 0, 1280, 720), "DP-1"),
                                             listedDisplay(QRect(1280, 0, 1920, 1080), "HDMI-A-1")};
    // The compositor's view of the scaled layout: DP-1 is 1280x720 in the layout but 2560x1440 in
    // pixels at scale 2, which is the size its stream carries.
    const std::vector<CompositorOutput> scaledOutputs = {{"DP-1", QRect(0, 0, 1280, 720), QSize(2560, 1440), 2.0},
                                                         {"HDMI-A-1", QRect(1280, 0, 1920, 1080), QSize(1920, 1080), 1.0}};
    // Traced: a 2560x1440 stream matches DP-1 only when the compositor's pixel sizes are given or
    // the list itself gives scale 2; with neither, both scaled displays remain possible. A
    // position at (300, 0) fits no 1280x720 display, so both twins stay.
    const Case cases[] = {
        {"the second of two sizes, said to be at the origin", unlike, std::nullopt,
         streamOf({1024, 600}, QPoint(0, 0)), {kMatchRight}},
        {"the first of two sizes, said to be at the origin", unlike, std::nullopt, streamOf({1280, 720}, QPoint(0, 0)),
         {kMatchLeft}},
        {"two displays of one size, said to be at the origin", twins, std::nullopt,
         streamOf({1280, 720}, QPoint(0, 0)), {kMatchLeft, kMatchRightTwin}},
        {"two displays of one size, a place worked out", twins, std::nullopt, streamOf({1280, 720}, QPoint(1280, 0)),
         {kMatchRightTwin}},
        {"two displays of one size, no place", twins, std::nullopt, streamOf({1280, 720}, std::nullopt),
         {kMatchLeft, kMatchRightTwin}},
        {"a size no display has", unlike, std::nullopt, streamOf({800, 600}, QPoint(0, 0)), {kMatchLeft, kMatchRight}},
        {"no size", unlike, std::nullopt, streamOf({}, std::nullopt), {kMatchLeft, kMatchRight}},
        {"a place that is none of the displays of its size", twins, std::nullopt,
         streamOf({1280, 720}, QPoint(300, 0)), {kMatchLeft, kMatchRightTwin}},
        {"a scaled display's pixels, known from the compositor", scaled, scaledOutputs,
         streamOf({2560, 1440}, QPoint(0, 0)), {QRect(0, 0, 1280, 720)}},
        {"a scaled display's pixels, the compositor not asked", scaled, std::nullopt,
         streamOf({2560, 1440}, QPoint(0, 0)), {QRect(0, 0, 1280, 720), QRect(1280, 0, 1920, 1080)}},
        {"the scale the list gives", {listedDisplay(kMatchLeft, "A", 2.0), listedDisplay(kMatchRightTwin, "B", 1.0)},
         std::nullopt, streamOf({2560, 1440}, QPoint(0, 0)), {kMatchLeft}},
        {"no list of ours, the compositor's", {}, scaledOutputs, streamOf({1920, 1080}, QPoint(0, 0)),
         {QRect(1280, 0, 1920, 1080)}},
        {"nothing listed, a place worked out", {}, std::nullopt, streamOf({1280, 720}, QPoint(1280, 0)),
         {QRect(1280, 0, 1280, 720)}},
        {"nothing listed, at the origin", {}, std::nullopt, streamOf({1280, 720}, QPoint(0, 0)), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // castableDisplays builds the candidates from our list and, when given, the compositor's
        // outputs. displaysTheStreamMayBe narrows them by the stream's size and place, leaving
        // every listed candidate when nothing rules any out.
        EXPECT_EQ(displaysTheStreamMayBe(c.stream, castableDisplays(c.listed, c.compositor)), c.mayBe);
    }
}

// sway's answer to GET_OUTPUTS: the active outputs, each with its place in the layout and its
// pictures' size, turned with the output.
TEST(SwayOutputs, ReadsTheActiveOutputsFromSwaysAnswer) {
    const QByteArray answer = R"([
        {"name": "HEADLESS-1", "active": true, "scale": 1.0, "transform": "normal",
         "rect": {"x": 0, "y": 0, "width": 1280, "height": 720},
         "current_mode": {"width": 1280, "height": 720, "refresh": 60000}},
        {"name": "DP-2", "active": true, "scale": 2.0, "transform": "90",
         "rect": {"x": 1280, "y": 0, "width": 720, "height": 1280},
         "current_mode": {"width": 2560, "height": 1440, "refresh": 60000}},
        {"name": "HDMI-A-1", "active": false, "scale": 1.0,
         "rect": {"x": 0, "y": 0, "width": 0, "height": 0}}
    ])";
    // DP-2, turned by 90, has its 2560x1440 mode read as 1440x2560 pixels while its layout rect is
    // kept as sway gives it. HDMI-A-1 is inactive and dropped.
    const std::optional<std::vector<CompositorOutput>> outputs = swayOutputsFromJson(answer);
    ASSERT_TRUE(outputs);
    const std::vector<CompositorOutput> expected = {
        {"HEADLESS-1", QRect(0, 0, 1280, 720), QSize(1280, 720), 1.0},
        {"DP-2", QRect(1280, 0, 720, 1280), QSize(1440, 2560), 2.0},
    };
    EXPECT_EQ(*outputs, expected);
    // An empty answer, an object, a failure reply and text that is not JSON each give no list
    // rather than an empty one.
    for (const char* notAList : {"", "{}", "{\"success\": false}", "not json"})
        EXPECT_FALSE(swayOutputsFromJson(notAList)) << notAList;
}

// A stand-in for sway's IPC socket that answers one question with `answer` (or with a header
// that is not sway's, or nothing), and what it was asked.
class SwayStandIn {
public:
    // properly replies with sway's header, wrongMagic with a different six-byte magic, and never
    // keeps the connection open without replying.
    enum class Answers { properly, wrongMagic, never };

    // Binds and listens at once, so the socket exists before the constructor returns; the server
    // thread then serves a single client.
    SwayStandIn(const std::string& path, QByteArray answer, Answers how) : path_(path) {
        listener_.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        bound_ = ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(listener_.get(), 1) == 0;
        if (!bound_) return;
        server_ = std::thread([this, answer = std::move(answer), how] {
            // Once finish shuts the listener down, accept fails if no client came, and the thread
            // ends without serving.
            const UniqueFd client(::accept(listener_.get(), nullptr, nullptr));
            if (!client) return;
            // An i3-ipc header is 14 bytes: six of magic, four of payload length and four of
            // message type. The loop reads until all 14 have arrived, since recv may return fewer.
            char header[14];
            std::size_t got = 0;
            while (got < sizeof header) {
                const ssize_t read = ::recv(client.get(), header + got, sizeof header - got, 0);
                if (read <= 0) return;
                got += static_cast<std::size_t>(read);
            }
            asked_ = std::string(header, 6);
            // The type is copied as raw host-order bytes and echoed back unchanged in the reply.
            std::memcpy(&askedType_, header + 10, 4);
            if (how == Answers::never) {
                // Holds the line open, silent, until the test is done with it.
                char rest = 0;
                (void)::recv(client.get(), &rest, 1, 0);
                return;
            }
            std::string reply(how == Answers::wrongMagic ? "xx-ipc" : "i3-ipc");
            // The length goes out in host byte order, as the header's length and type fields are
            // native-endian in this protocol.
            const auto length = static_cast<std::uint32_t>(answer.size());
            reply.append(reinterpret_cast<const char*>(&length), 4);
            reply.append(reinterpret_cast<const char*>(&askedType_), 4);
            reply.append(answer.constData(), static_cast<std::size_t>(answer.size()));
            (void)::send(client.get(), reply.data(), reply.size(), MSG_NOSIGNAL);
        });
    }
    // Joining before the members go keeps the thread from touching a destroyed listener or
    // strings.
    ~SwayStandIn() { finish(); }
    // Ends the server, waking a silent one from its wait; what it was asked can be read then.
    void finish() {
        ::shutdown(listener_.get(), SHUT_RDWR);
        if (server_.joinable()) server_.join();
    }
    SwayStandIn(const SwayStandIn&) = delete;
    SwayStandIn& operator=(const SwayStandIn&) = delete;

    bool bound() const { return bound_; }
    // Written by the server thread; read them only after finish, whose join orders those writes
    // before the read.
    const std::string& asked() const { return asked_; }
    std::uint32_t askedType() const { return askedType_; }

private:
    std::string path_;
    UniqueFd listener_;
    bool bound_ = false;
    std::thread server_;
    std::string asked_;
    std::uint32_t askedType_ = 0;
};

TEST(SwayOutputs, AsksSwaysSocketAndGivesUpOnAnythingElse) {
    const QByteArray answer = R"([{"name": "HEADLESS-1", "active": true, "scale": 1.0,
        "rect": {"x": 0, "y": 0, "width": 800, "height": 600},
        "current_mode": {"width": 800, "height": 600}}])";
    struct Case {
        const char* what;
        SwayStandIn::Answers how;
        bool listening;
        bool read;
    };
    const Case cases[] = {
        {"sway answers", SwayStandIn::Answers::properly, true, true},
        {"something else answers", SwayStandIn::Answers::wrongMagic, true, false},
        {"nothing answers", SwayStandIn::Answers::never, true, false},
        {"no socket", SwayStandIn::Answers::properly, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory per case keeps a socket file left by an earlier case from making bind
        // fail.
        const test::TempDir dir;
        const std::string path = (dir / "sway-ipc.sock").string();
        // Held in an optional because it can be neither copied nor moved, and the no-socket case
        // needs none.
        std::optional<SwayStandIn> standIn;
        if (c.listening) {
            standIn.emplace(path, answer, c.how);
            ASSERT_TRUE(standIn->bound());
        }
        const std::optional<std::vector<CompositorOutput>> outputs =
            readSwayOutputs(path, std::chrono::milliseconds(c.how == SwayStandIn::Answers::never ? 300 : 5000));
        EXPECT_EQ(outputs.has_value(), c.read);
        if (c.read) {
            ASSERT_EQ(outputs->size(), 1u);
            EXPECT_EQ(outputs->front().layout, QRect(0, 0, 800, 600));
        }
        // finish joins the server before asked and askedType are read; the wrongMagic and never
        // cases also check that the question was sent.
        if (standIn) {
            standIn->finish();
            // sway's question for its outputs.
            EXPECT_EQ(standIn->asked(), "i3-ipc");
            EXPECT_EQ(standIn->askedType(), 3u);
        }
    }
    // An empty path, with the default timeout, gives no list.
    EXPECT_FALSE(readSwayOutputs(""));
}

}  // namespace
}  // namespace lumivid
