// A recording on Wayland as the recorder makes it: the screen through the desktop's portal (the
// stand-in, on this program's private bus) and the PipeWire stream it grants (the test's daemon
// and producer), the pointer from that stream's metadata and presses from a recorded input stream.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QTest>

#include "pipewire_desk.h"
#include "platform/common/host_clock.h"
#include "platform/pointer/stream_pointer_relay.h"
#include "platform/pointer/wayland_pointer_source.h"
#include "platform/screen_cast/wayland_screen_source.h"
#include "support/temp_dir.h"
#include "tests/platform/input/input_event_records.h"
#include "tests/platform/portal/portal_test_bus.h"
#include "tests/platform/portal/screen_cast_portal_stand_in.h"

namespace lumivid {
namespace {

using test::InputPipe;
using test::inputEventBytes;
using test::keyAt;
using test::PipeWireDaemon;
using test::ProducedBuffer;
using test::producedPicture;
using test::reportAt;
using test::ScreenCastPortalStandIn;
using test::TestProducer;
using Answer = ScreenCastPortalStandIn::Answer;
using Behaviour = ScreenCastPortalStandIn::Behaviour;
using namespace std::chrono_literals;

constexpr auto kPatience = 10s;
constexpr uint32_t kDisplayId = 7;
// Where the recorded display lies on the root window: the pointer's samples are moved by it.
const QPoint kDisplayOrigin(100, 50);
const QSize kStreamSize(64, 48);

int64_t nanosecondsAt(double hostSeconds) {
    const timespec at = timespecFromHostTime(hostSeconds);
    return int64_t{at.tv_sec} * 1'000'000'000 + at.tv_nsec;
}

// The desktop as a recording meets it: a PipeWire daemon with a screen stream on it, and the
// portal that hands that stream out.
struct CastDesk {
    explicit CastDesk(Behaviour behaviour = {}) {
        behaviour.nodeId = producer.nodeId();
        behaviour.size = kStreamSize;
        behaviour.openRemote = [this] { return daemon.connect(); };
        portal = std::make_unique<ScreenCastPortalStandIn>(test::portalTestBusAddress(), std::move(behaviour));
    }

    bool up() const { return daemon.running() && producer.ready() && portal->registered(); }

    PipeWireDaemon daemon;
    TestProducer producer{{kStreamSize}};
    std::unique_ptr<ScreenCastPortalStandIn> portal;
};

// What the recording handed on, gathered on its threads.
struct Gathered {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<QImage> frames;
    std::vector<PointerSample> samples;
    std::vector<PointerPress> presses;
    std::vector<Error> errors;
    int framesAfterError = 0;

    template <typename T>
    std::function<void(const T&)> into(std::vector<T>& list) {
        return [this, &list](const T& item) {
            const std::lock_guard lock(mutex);
            list.push_back(item);
            changed.notify_all();
        };
    }
    ScreenSource::FrameHandler frameHandler() {
        return [this](const ScreenFrame& frame) {
            const std::lock_guard lock(mutex);
            if (!errors.empty()) ++framesAfterError;
            frames.push_back(frame.toImage());
            changed.notify_all();
        };
    }
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, done);
    }
    bool sawFrame(const QImage& picture) {
        return waitFor([&] { return std::find(frames.begin(), frames.end(), picture) != frames.end(); });
    }
    std::vector<QPoint> samplePositions() {
        const std::lock_guard lock(mutex);
        std::vector<QPoint> positions;
        for (const PointerSample& sample : samples) positions.push_back(sample.position);
        return positions;
    }
};

// The three Wayland pieces as LinuxPlatform wires them: one relay between screen and pointer.
struct Recording {
    explicit Recording(WaylandPointerSource::Options options = {})
        : screen(screenSetup(relay)), pointer(relay, std::move(options)) {}
    ~Recording() { stop(); }

    static WaylandScreenSource::Setup screenSetup(const std::shared_ptr<StreamPointerRelay>& relay) {
        WaylandScreenSource::Setup setup;
        setup.relay = relay;
        setup.displayOrigin = [](uint32_t id) -> std::optional<QPoint> {
            return id == kDisplayId ? std::optional(kDisplayOrigin) : std::nullopt;
        };
        return setup;
    }

    // As the recorder starts them: the pointer during the countdown, then the screen.
    Status start(std::optional<QRect> area = std::nullopt) {
        return start(CaptureTarget{CaptureTarget::Kind::display, kDisplayId, area});
    }
    Status start(const CaptureTarget& target) {
        EXPECT_TRUE(pointer.start(got.into(got.samples), got.into(got.presses)));
        ScreenCaptureConfig config;
        config.target = target;
        return screen.start(config, got.frameHandler(), got.into(got.errors));
    }
    void stop() {
        screen.stop();
        pointer.stop();
    }

    std::shared_ptr<StreamPointerRelay> relay = std::make_shared<StreamPointerRelay>();
    WaylandScreenSource screen;
    WaylandPointerSource pointer;
    Gathered got;
};

// Presses from a pipe the test writes kernel records into.
WaylandPointerSource::Options pressesFrom(const std::shared_ptr<InputPipe>& pipe) {
    WaylandPointerSource::Options options;
    options.inputStream = [pipe] { return std::move(pipe->read); };
    return options;
}

class WaylandCaptureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(test::portalTestBusAddress().isEmpty()) << "no private session bus"; }
};

#define ASSERT_CAST_DESK_UP(desk) \
    ASSERT_TRUE((desk).up()) << "the test's PipeWire daemon, screen stream or portal did not start"

// A display, whole or an area of it, is recorded from the granted stream, and the pointer the
// stream tells comes out on the root window, moved by the display's place whatever the area:
// each change once, nothing while it is hidden.
TEST_F(WaylandCaptureTest, DisplayFramesAndThePointerAtRootPositions) {
    struct Case {
        const char* what;
        std::optional<QRect> area;
        QSize frameSize;
    };
    const Case cases[] = {
        {"the whole display", std::nullopt, kStreamSize},
        {"an area", QRect(8, 4, 32, 16), QSize(32, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CastDesk desk;
        ASSERT_CAST_DESK_UP(desk);
        auto pipe = std::make_shared<InputPipe>();
        Recording recording(pressesFrom(pipe));
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 1)).pointerAt({10, 20})));
        const Status started = recording.start(c.area);
        ASSERT_TRUE(started) << started.error().describe();
        EXPECT_EQ(recording.screen.frameSize(), c.frameSize);

        const QRect kept = c.area.value_or(QRect(QPoint(0, 0), kStreamSize));
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 2)).pointerAt({30, 5})));
        EXPECT_TRUE(recording.got.sawFrame(producedPicture(kStreamSize, 2).copy(kept)));
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::metadataOnly().pointerAt({30, 5}).pointerPicture({0, 0}, false)));
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::metadataOnly().pointerAt({1, 2}).pointerPicture({0, 0}, true)));
        const std::vector<QPoint> expected = {kDisplayOrigin + QPoint(10, 20), kDisplayOrigin + QPoint(30, 5),
                                              kDisplayOrigin + QPoint(1, 2)};
        EXPECT_TRUE(recording.got.waitFor([&] { return recording.got.samples.size() >= expected.size(); }));
        EXPECT_EQ(recording.got.samplePositions(), expected);
        EXPECT_EQ(recording.pointer.position(), kDisplayOrigin + QPoint(1, 2));
        EXPECT_EQ(recording.pointer.limits(), PointerLimits{});
        recording.stop();
        EXPECT_TRUE(recording.got.errors.empty());
        EXPECT_EQ(recording.pointer.position(), std::nullopt);
    }
}

// A window target asks the desktop's chooser for a window, whatever its id, and records the one
// granted at its stream's size, the pointer in that stream's own pixels (a window has no place on
// the root window to move it by). A desktop that shares no window says so before any chooser.
TEST_F(WaylandCaptureTest, AWindowTargetRecordsTheWindowTheChooserGrants) {
    struct Case {
        const char* what;
        uint32_t offered;
        bool granted;
    };
    const Case cases[] = {
        {"windows shared", 1 | 2, true},
        {"displays only", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Behaviour behaviour;
        behaviour.sourceTypes = c.offered;
        behaviour.sourceType = 2;
        CastDesk desk(behaviour);
        ASSERT_CAST_DESK_UP(desk);
        Recording recording;
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 1)).pointerAt({10, 20})));
        const Status started = recording.start(CaptureTarget{CaptureTarget::Kind::window, 99, std::nullopt});
        if (!c.granted) {
            ASSERT_FALSE(started);
            EXPECT_TRUE(started.error().is(ScreenCastCode::unavailable)) << started.error().describe();
            EXPECT_NE(started.error().message.find("window"), std::string::npos) << started.error().message;
            EXPECT_FALSE(desk.portal->methods().contains("SelectSources"));
            continue;
        }
        ASSERT_TRUE(started) << started.error().describe();
        uint types = 0;
        for (const auto& call : desk.portal->calls())
            if (call.method == QLatin1String("SelectSources")) types = call.options.value("types").toUInt();
        EXPECT_EQ(types, 2u);
        EXPECT_EQ(recording.screen.frameSize(), kStreamSize);
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 2)).pointerAt({30, 5})));
        EXPECT_TRUE(recording.got.sawFrame(producedPicture(kStreamSize, 2)));
        const std::vector<QPoint> expected = {QPoint(10, 20), QPoint(30, 5)};
        EXPECT_TRUE(recording.got.waitFor([&] { return recording.got.samples.size() >= expected.size(); }));
        EXPECT_EQ(recording.got.samplePositions(), expected);
        recording.stop();
        EXPECT_TRUE(recording.got.errors.empty());
    }
}

// A press read from the input devices is placed where the stream's pointer was at the press's
// own time, between the positions told before and after it.
TEST_F(WaylandCaptureTest, PressesArePlacedWhereThePointerWasAtTheirTime) {
    CastDesk desk;
    ASSERT_CAST_DESK_UP(desk);
    auto pipe = std::make_shared<InputPipe>();
    Recording recording(pressesFrom(pipe));
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 1))));
    const Status started = recording.start();
    ASSERT_TRUE(started) << started.error().describe();

    const double begun = hostTimeNow() - 0.3;
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::metadataOnly().pointerAt({10, 10}).stamped(nanosecondsAt(begun))));
    ASSERT_TRUE(
        desk.producer.send(ProducedBuffer::metadataOnly().pointerAt({30, 20}).stamped(nanosecondsAt(begun + 0.1))));
    ASSERT_TRUE(recording.got.waitFor([&] { return recording.got.samples.size() >= 2; }));

    struct Pressed {
        double at;
        uint16_t code;
        PointerButton button;
        QPoint expected;  // in the stream's pixels
    };
    const Pressed pressed[] = {
        {begun + 0.05, BTN_LEFT, PointerButton::left, {20, 15}},
        {begun + 0.1, BTN_RIGHT, PointerButton::right, {30, 20}},
    };
    for (const Pressed& p : pressed)
        pipe->send(inputEventBytes({keyAt(p.code, 1, p.at), reportAt(p.at), keyAt(p.code, 0, p.at + 0.01),
                                    reportAt(p.at + 0.01)}));
    ASSERT_TRUE(recording.got.waitFor([&] { return recording.got.presses.size() >= std::size(pressed); }));
    recording.stop();
    ASSERT_EQ(recording.got.presses.size(), std::size(pressed));
    for (size_t i = 0; i < std::size(pressed); ++i) {
        const PointerPress& press = recording.got.presses[i];
        EXPECT_EQ(press.button, pressed[i].button) << "press " << i;
        EXPECT_EQ(press.position, kDisplayOrigin + pressed[i].expected) << "press " << i;
        EXPECT_NEAR(press.hostTime, pressed[i].at, 1e-5) << "press " << i;
    }
}

// A desktop that draws the pointer into the picture, or leaves it out, tells no positions: the
// recording goes on without samples or presses (a press has nowhere to go), and says so.
TEST_F(WaylandCaptureTest, WithoutThePointerInTheMetadataNothingIsLoggedAndTheLimitsSaySo) {
    struct Case {
        const char* what;
        uint32_t offered;
    };
    const Case cases[] = {
        {"drawn into the picture", 1 | 2},
        {"left out", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Behaviour behaviour;
        behaviour.cursorModes = c.offered;
        CastDesk desk(behaviour);
        ASSERT_CAST_DESK_UP(desk);
        auto pipe = std::make_shared<InputPipe>();
        Recording recording(pressesFrom(pipe));
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 1))));
        const Status started = recording.start();
        ASSERT_TRUE(started) << started.error().describe();

        const double now = hostTimeNow();
        pipe->send(inputEventBytes({keyAt(BTN_LEFT, 1, now), reportAt(now)}));
        // The pointer told beside a picture the capture has handed on was heard, if at all.
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 2)).pointerAt({5, 6})));
        ASSERT_TRUE(recording.got.sawFrame(producedPicture(kStreamSize, 2)));
        EXPECT_EQ(recording.pointer.position(), std::nullopt);
        PointerLimits expected;
        expected.noPositions = true;
        EXPECT_EQ(recording.pointer.limits(), expected);
        recording.stop();
        EXPECT_TRUE(recording.got.samples.empty());
        EXPECT_TRUE(recording.got.presses.empty());
    }
}

// Input devices this user cannot read leave the clicks out, with the permission sheet's words;
// the recording and the pointer's positions go on.
TEST_F(WaylandCaptureTest, UnreadableInputLeavesOutThePressesOnly) {
    CastDesk desk;
    ASSERT_CAST_DESK_UP(desk);
    const test::TempDir noDevices;
    WaylandPointerSource::Options options;
    options.input.folders = {noDevices / "dev", noDevices / "sys"};
    Recording recording(options);
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 1)).pointerAt({3, 4})));
    const Status started = recording.start();
    ASSERT_TRUE(started) << started.error().describe();

    EXPECT_TRUE(recording.got.waitFor([&] { return !recording.got.samples.empty(); }));
    const PointerLimits limits = recording.pointer.limits();
    EXPECT_FALSE(limits.noPositions);
    EXPECT_TRUE(limits.noPresses);
    EXPECT_FALSE(limits.pressesReason.empty());
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 2))));
    EXPECT_TRUE(recording.got.sawFrame(producedPicture(kStreamSize, 2)));
}

// A no in the desktop's chooser is the user's answer, told as such.
TEST_F(WaylandCaptureTest, ARefusalInTheChooserFailsTheStartAsRefused) {
    Behaviour behaviour;
    behaviour.start = Answer::cancel;
    CastDesk desk(behaviour);
    ASSERT_CAST_DESK_UP(desk);
    Recording recording;
    const Status started = recording.start();
    ASSERT_FALSE(started);
    EXPECT_TRUE(started.error().is(ScreenCastCode::refused)) << started.error().describe();
    EXPECT_FALSE(started.error().message.empty());
    EXPECT_EQ(recording.pointer.position(), std::nullopt);
}

// The user stopping the share from the desktop reaches the error handler once, whether the portal
// or the stream tells first, and no frame follows it.
TEST_F(WaylandCaptureTest, TheShareEndingIsToldOnce) {
    struct Case {
        const char* what;
        bool portalEnds;
        bool streamEnds;
    };
    const Case cases[] = {
        {"the portal closes the session", true, false},
        {"the stream's node goes away", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CastDesk desk;
        ASSERT_CAST_DESK_UP(desk);
        Recording recording;
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(kStreamSize, 1))));
        const Status started = recording.start();
        ASSERT_TRUE(started) << started.error().describe();
        ASSERT_TRUE(recording.got.sawFrame(producedPicture(kStreamSize, 1)));
        if (c.portalEnds) desk.portal->endSession();
        if (c.streamEnds) desk.producer.disconnect();
        EXPECT_TRUE(recording.got.waitFor([&] { return !recording.got.errors.empty(); }));
        recording.stop();
        EXPECT_EQ(recording.got.errors.size(), 1u);
        EXPECT_EQ(recording.got.framesAfterError, 0);
    }
}

// Giving up while the desktop's chooser is open ends the wait at once and takes the chooser down.
TEST_F(WaylandCaptureTest, StopWhileTheChooserIsOpenEndsTheStart) {
    Behaviour behaviour;
    behaviour.start = Answer::never;
    CastDesk desk(behaviour);
    ASSERT_CAST_DESK_UP(desk);
    Recording recording;
    std::future<Status> starting = std::async(std::launch::async, [&] { return recording.start(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return desk.portal->methods().contains("Start"); }, 10000));

    recording.stop();
    ASSERT_EQ(starting.wait_for(kPatience), std::future_status::ready);
    EXPECT_FALSE(starting.get());
    QString chooser;
    for (const auto& call : desk.portal->calls())
        if (call.method == QLatin1String("Start")) chooser = call.handle;
    EXPECT_TRUE(QTest::qWaitFor([&] { return desk.portal->closedRequests().contains(chooser); }, 10000));
}

}  // namespace
}  // namespace lumivid
