#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <QImage>

#include "pipewire_desk.h"
#include "platform/common/host_clock.h"
#include "platform/screen_cast/pipewire_screen_source.h"

namespace lumivid {
namespace {

using test::PipeWireDaemon;
using test::ProducedBuffer;
using test::ProducedFormat;
using test::producedPicture;
using test::ProducerOptions;
using test::TestProducer;

// A safety net against a broken daemon, not a measure of speed.
constexpr auto kPatience = std::chrono::seconds(20);

// What a capture handed on, gathered on its threads: each frame as a copy (so the source's
// buffers go home at once, as an encoder's would), each pointer, each error, and whether any of
// them came after stop() returned.
struct Delivered {
    struct Frame {
        QImage image;
        double hostTime = 0.0;
        double handedAt = 0.0;  // host time in the handler
        uint64_t sequence = 0;
    };

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Frame> frames;
    std::vector<StreamCursor> cursors;
    std::vector<Error> errors;
    std::vector<char> order;  // 'f' frame, 'e' error, as they came
    bool stopped = false;
    int afterStop = 0;

    ScreenSource::FrameHandler frameHandler() {
        return [this](const ScreenFrame& frame) {
            const double handedAt = hostTimeNow();
            const std::lock_guard lock(mutex);
            if (stopped) ++afterStop;
            frames.push_back({frame.toImage(), frame.hostTime, handedAt, frame.sequence});
            order.push_back('f');
            changed.notify_all();
        };
    }
    ScreenSource::ErrorHandler errorHandler() {
        return [this](const Error& error) {
            const std::lock_guard lock(mutex);
            if (stopped) ++afterStop;
            errors.push_back(error);
            order.push_back('e');
            changed.notify_all();
        };
    }
    PipeWireScreenSource::CursorHandler cursorHandler() {
        return [this](const StreamCursor& cursor) {
            const std::lock_guard lock(mutex);
            if (stopped) ++afterStop;
            cursors.push_back(cursor);
            changed.notify_all();
        };
    }
    Status startOn(PipeWireScreenSource& source, const ScreenCaptureConfig& config) {
        source.setCursorHandler(cursorHandler());
        return source.start(config, frameHandler(), errorHandler());
    }
    // Waits until `done` holds, looking at what came so far under the lock.
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, done);
    }
    std::optional<Frame> frameShowing(const QImage& expected) {
        std::optional<Frame> found;
        waitFor([&] {
            for (const Frame& frame : frames)
                if (frame.image == expected) found = frame;
            return found.has_value();
        });
        return found;
    }
    void markStopped() {
        const std::lock_guard lock(mutex);
        stopped = true;
    }
};

// A daemon, a screen on it, and the stream as the portal would describe it.
struct Desk {
    explicit Desk(const ProducerOptions& options = {}) : producer(options) {}

    ScreenCastStream stream(std::optional<QRect> crop = std::nullopt) const {
        return {daemon.connect(), producer.nodeId(), QSize(64, 48), QPoint(0, 0), crop, true};
    }

    PipeWireDaemon daemon;
    TestProducer producer;
};

ScreenCaptureConfig displayCapture(int fps = 60, std::optional<QRect> area = std::nullopt) {
    ScreenCaptureConfig config;
    config.target = {CaptureTarget::Kind::display, 0, area};
    config.fps = fps;
    return config;
}

int64_t nanosecondsOf(double hostSeconds) {
    const timespec at = timespecFromHostTime(hostSeconds);
    return int64_t{at.tv_sec} * 1'000'000'000 + at.tv_nsec;
}

#define ASSERT_DESK_UP(desk)                                                                    \
    ASSERT_TRUE((desk).daemon.running()) << "the test's PipeWire daemon did not start";        \
    ASSERT_TRUE((desk).producer.ready()) << "the test's screen stream did not reach PipeWire"

struct PictureCase {
    const char* name;
    ProducerOptions producer;
    std::optional<QRect> windowCrop;  // the compositor's crop metadata
    std::optional<QRect> streamCrop;  // the portal client's crop of the stream
    std::optional<QRect> area;        // the recording's area
    QRect expected;                   // the part of the producer's picture each frame shows
};

class PipeWirePictures : public ::testing::TestWithParam<PictureCase> {};

// The first picture starts the capture; a later one replaces it. Both show exactly the part
// of the producer's picture the crops leave, whatever the layout of its pixels.
TEST_P(PipeWirePictures, ShowTheProducersPixels) {
    const PictureCase& c = GetParam();
    Desk desk(c.producer);
    ASSERT_DESK_UP(desk);
    const QSize size = c.producer.size;
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, 1)).croppedTo(c.windowCrop)));

    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(desk.stream(c.streamCrop));
    ASSERT_TRUE(delivered.startOn(source, displayCapture(60, c.area)));
    EXPECT_EQ(source.frameSize(), c.expected.size());
    EXPECT_TRUE(delivered.frameShowing(producedPicture(size, 1).copy(c.expected))) << "first picture";

    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, 2)).croppedTo(c.windowCrop)));
    EXPECT_TRUE(delivered.frameShowing(producedPicture(size, 2).copy(c.expected))) << "later picture";
    source.stop();
    EXPECT_TRUE(delivered.errors.empty());
    for (const Delivered::Frame& frame : delivered.frames) EXPECT_EQ(frame.image.size(), c.expected.size());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipeWirePictures,
    ::testing::Values(
        PictureCase{"bgrx", {}, {}, {}, {}, QRect(0, 0, 64, 48)},
        PictureCase{"bgra", {QSize(64, 48), ProducedFormat::bgra, 0}, {}, {}, {}, QRect(0, 0, 64, 48)},
        PictureCase{"rgbx", {QSize(64, 48), ProducedFormat::rgbx, 0}, {}, {}, {}, QRect(0, 0, 64, 48)},
        PictureCase{"rgba", {QSize(64, 48), ProducedFormat::rgba, 0}, {}, {}, {}, QRect(0, 0, 64, 48)},
        // Rows further apart than the picture is wide.
        PictureCase{"padded_rows", {QSize(50, 30), ProducedFormat::bgrx, 24}, {}, {}, {}, QRect(0, 0, 50, 30)},
        // A window's stream: the compositor marks the window's part of a larger buffer.
        PictureCase{"window_crop", {}, QRect(8, 4, 40, 30), {}, {}, QRect(8, 4, 40, 30)},
        // An area of a display, as the recording asks for it or as the portal client hands it on.
        PictureCase{"area", {}, {}, {}, QRect(10, 6, 20, 12), QRect(10, 6, 20, 12)},
        PictureCase{"stream_crop", {}, {}, QRect(5, 5, 30, 20), {}, QRect(5, 5, 30, 20)},
        PictureCase{"area_in_window", {}, QRect(8, 4, 40, 30), {}, QRect(0, 0, 24, 20), QRect(8, 4, 16, 16)},
        PictureCase{"area_of_crop", {}, {}, QRect(0, 0, 32, 32), QRect(16, 16, 32, 32), QRect(16, 16, 16, 16)}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return std::string(info.param.name); });

struct StillStartCase {
    const char* name;
    std::optional<QRect> area;
    QSize expected;
};

class PipeWireStillStart : public ::testing::TestWithParam<StillStartCase> {};

// A desktop with nothing new to show sends no picture when the stream starts: the capture starts
// all the same, on the stream's size (cropped to the area), and its frames begin with the first
// picture that comes.
TEST_P(PipeWireStillStart, BeginsOnTheStreamsSize) {
    const StillStartCase& c = GetParam();
    Desk desk;
    ASSERT_DESK_UP(desk);
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::metadataOnly().pointerAt({5, 5})));
    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(desk.stream());
    ASSERT_TRUE(delivered.startOn(source, displayCapture(60, c.area)));
    EXPECT_EQ(source.frameSize(), c.expected);
    {
        const std::lock_guard lock(delivered.mutex);
        EXPECT_TRUE(delivered.frames.empty());
    }
    const QImage picture = producedPicture(QSize(64, 48), 3);
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(picture)));
    EXPECT_TRUE(delivered.frameShowing(picture.copy(c.area.value_or(picture.rect()))));
    source.stop();
    EXPECT_TRUE(delivered.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, PipeWireStillStart,
                         ::testing::Values(StillStartCase{"display", std::nullopt, QSize(64, 48)},
                                           StillStartCase{"area", QRect(10, 6, 20, 12), QSize(20, 12)}),
                         [](const ::testing::TestParamInfo<StillStartCase>& info) {
                             return std::string(info.param.name);
                         });

// A compositor drives its stream: each new frame runs a cycle of the graph. Every picture it
// sends once the capture runs arrives (the one it sends as the stream starts may come before
// the graph has the capture in it).
TEST(PipeWireDriverTest, EveryPictureOfADrivingProducerArrives) {
    ProducerOptions options;
    options.driver = true;
    Desk desk(options);
    ASSERT_DESK_UP(desk);
    const QSize size = options.size;
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, 0))));
    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(desk.stream());
    ASSERT_TRUE(delivered.startOn(source, displayCapture()));
    for (int n = 1; n <= 5; ++n) {
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, n))));
        EXPECT_TRUE(delivered.frameShowing(producedPicture(size, n))) << "picture " << n;
    }
    source.stop();
}

// The pointer, told as metadata beside the pictures or in buffers of metadata alone, arrives
// at exactly the places the producer gave, once per change, with its hot spot and visibility.
TEST(PipeWireCursorTest, PositionsArriveExactlyAsTold) {
    Desk desk;
    ASSERT_DESK_UP(desk);
    const QSize size(64, 48);
    ASSERT_TRUE(desk.producer.send(
        ProducedBuffer::showing(producedPicture(size, 1)).pointerAt({3, 4}).pointerPicture({1, 2}, true)));
    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(desk.stream());
    ASSERT_TRUE(delivered.startOn(source, displayCapture()));

    struct Told {
        ProducedBuffer buffer;
        std::optional<StreamCursor> expected;  // none: nothing new to tell
    };
    const std::vector<Told> sequence = {
        // The pointer moves over a still screen: buffers without a picture.
        {ProducedBuffer::metadataOnly().pointerAt({10, 11}), StreamCursor{0, {10, 11}, {1, 2}, true}},
        {ProducedBuffer::metadataOnly().pointerAt({10, 11}), std::nullopt},
        {ProducedBuffer::showing(producedPicture(size, 2)).pointerAt({63, 0}), StreamCursor{0, {63, 0}, {1, 2}, true}},
        // An empty pointer picture: the pointer is hidden where it is.
        {ProducedBuffer::metadataOnly().pointerAt({63, 0}).pointerPicture({0, 0}, false),
         StreamCursor{0, {63, 0}, {0, 0}, false}},
        {ProducedBuffer::metadataOnly().pointerAt({-5, 47}).pointerPicture({7, 8}, true),
         StreamCursor{0, {-5, 47}, {7, 8}, true}},
        // A buffer that says nothing of the pointer leaves it as it was.
        {ProducedBuffer::showing(producedPicture(size, 3)), std::nullopt},
        {ProducedBuffer::metadataOnly().pointerAt({20, 30}), StreamCursor{0, {20, 30}, {7, 8}, true}},
    };
    std::vector<StreamCursor> expected = {StreamCursor{0, {3, 4}, {1, 2}, true}};
    for (const Told& told : sequence) {
        ASSERT_TRUE(desk.producer.send(told.buffer));
        if (told.expected) expected.push_back(*told.expected);
    }
    ASSERT_TRUE(delivered.waitFor([&] { return delivered.cursors.size() >= expected.size(); }));
    source.stop();
    ASSERT_EQ(delivered.cursors.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(delivered.cursors[i].samePlace(expected[i]))
            << "pointer " << i << " at " << delivered.cursors[i].position.x() << "," << delivered.cursors[i].position.y();
        if (i > 0) {
            EXPECT_GE(delivered.cursors[i].hostTime, delivered.cursors[i - 1].hostTime);
        }
    }
}

struct TimeCase {
    const char* name;
    // The header time of the n-th picture, given the host time the test began.
    std::function<int64_t(double begun, int n)> stamp;
    // Whether the first frame keeps its stamp as it is (a stamp on the monotonic clock).
    bool kept;
};

class PipeWireTimes : public ::testing::TestWithParam<TimeCase> {};

// Frames carry their PipeWire times on the host clock, rising, never after they were handed on.
TEST_P(PipeWireTimes, AreOnTheHostClock) {
    const TimeCase& c = GetParam();
    Desk desk;
    ASSERT_DESK_UP(desk);
    const QSize size(64, 48);
    const double begun = hostTimeNow();
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, 0)).stamped(c.stamp(begun, 0))));
    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(desk.stream());
    ASSERT_TRUE(delivered.startOn(source, displayCapture()));
    for (int n = 1; n <= 4; ++n) ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, n)).stamped(c.stamp(begun, n))));
    ASSERT_TRUE(delivered.frameShowing(producedPicture(size, 4)));
    source.stop();

    ASSERT_FALSE(delivered.frames.empty());
    const Delivered::Frame& first = delivered.frames.front();
    if (c.kept) {
        EXPECT_NEAR(first.hostTime, static_cast<double>(c.stamp(begun, 0)) * 1e-9, 1e-6);
    } else {
        EXPECT_GE(first.hostTime, begun);
    }
    for (size_t i = 0; i < delivered.frames.size(); ++i) {
        const Delivered::Frame& frame = delivered.frames[i];
        EXPECT_LE(frame.hostTime, frame.handedAt) << "frame " << i;
        EXPECT_GT(frame.hostTime, begun - 0.5) << "frame " << i;
        if (i > 0) {
            EXPECT_GT(frame.hostTime, delivered.frames[i - 1].hostTime) << "frame " << i;
            EXPECT_GT(frame.sequence, delivered.frames[i - 1].sequence) << "frame " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipeWireTimes,
    ::testing::Values(
        // As the desktops stamp: the monotonic clock, a little before the buffer leaves.
        TimeCase{"monotonic", [](double begun, int n) { return nanosecondsOf(begun - 0.004 + 0.001 * n); }, true},
        // A producer counting from its own start.
        TimeCase{"own_clock", [](double, int n) { return int64_t{1'000'000} * (n + 1); }, false}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return std::string(info.param.name); });

class PipeWireStillScreen : public ::testing::TestWithParam<int> {};

// A still desktop sends nothing; the capture still hands on a frame at every tick, the last
// picture again, never faster than the rate.
TEST_P(PipeWireStillScreen, RepeatsTheLastPictureAtTheRate) {
    const int fps = GetParam();
    Desk desk;
    ASSERT_DESK_UP(desk);
    const QImage still = producedPicture(QSize(64, 48), 7);
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(still)));
    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(desk.stream());
    ASSERT_TRUE(delivered.startOn(source, displayCapture(fps)));
    ASSERT_TRUE(delivered.waitFor([&] { return delivered.frames.size() >= 8; }));
    source.stop();

    const ScreenCaptureStats stats = source.stats();
    EXPECT_EQ(stats.delivered, delivered.frames.size());
    EXPECT_EQ(stats.repeated, delivered.frames.size() - 1);
    const Delivered::Frame& second = delivered.frames[1];
    for (size_t i = 0; i < delivered.frames.size(); ++i) {
        const Delivered::Frame& frame = delivered.frames[i];
        EXPECT_EQ(frame.image, still) << "frame " << i;
        if (i == 0) continue;
        EXPECT_GT(frame.sequence, delivered.frames[i - 1].sequence);
        EXPECT_GT(frame.hostTime, delivered.frames[i - 1].hostTime);
        // Tick k is due at the clock's start + k / fps, and handed on before the next is due.
        if (i >= 2) {
            EXPECT_GE(frame.hostTime - second.hostTime,
                      (static_cast<double>(frame.sequence - second.sequence) - 1.0) / fps)
                << "frame " << i;
        }
    }
    // Every tick up to the last frame was handed on or counted as late.
    EXPECT_GE(stats.delivered + stats.late, delivered.frames.back().sequence + 1);
}

INSTANTIATE_TEST_SUITE_P(Rates, PipeWireStillScreen, ::testing::Values(30, 60),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "fps";
                         });

// A window whose visible part changes size is fitted into the size the capture started with,
// as on X11; so is every picture when the recording names its own size.
TEST(PipeWireFittingTest, PicturesOfAnotherSizeAreFittedIntoTheFrameSize) {
    Desk desk;
    ASSERT_DESK_UP(desk);
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(0xFFE03020u);
    QImage blue(64, 48, QImage::Format_RGB32);
    blue.fill(0xFF2040E0u);
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(red).croppedTo(QRect(0, 0, 40, 30))));
    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(desk.stream());
    ASSERT_TRUE(delivered.startOn(source, displayCapture()));
    ASSERT_EQ(source.frameSize(), QSize(40, 30));
    QImage expectedBlue(40, 30, QImage::Format_RGB32);
    expectedBlue.fill(0xFF2040E0u);
    // Half the size, same proportions: the picture fills the frame.
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(blue).croppedTo(QRect(4, 4, 20, 15))));
    EXPECT_TRUE(delivered.frameShowing(expectedBlue));
    source.stop();

    ScreenCaptureConfig config = displayCapture();
    config.frameSize = QSize(32, 24);
    Delivered fitted;  // outlives the source, whose threads write into it
    PipeWireScreenSource sized(desk.stream());
    ASSERT_TRUE(fitted.startOn(sized, config));
    EXPECT_EQ(sized.frameSize(), QSize(32, 24));
    ASSERT_TRUE(fitted.waitFor([&] { return !fitted.frames.empty(); }));
    sized.stop();
    for (const Delivered::Frame& frame : fitted.frames) EXPECT_EQ(frame.image.size(), QSize(32, 24));
}

struct EndCase {
    const char* name;
    std::function<void(Desk&)> end;
};

class PipeWireEnd : public ::testing::TestWithParam<EndCase> {};

// The desktop stops sharing, or PipeWire goes away: the capture ends through the error handler,
// once, and no frame follows it.
TEST_P(PipeWireEnd, IsToldOnceAndEndsTheFrames) {
    Desk desk;
    ASSERT_DESK_UP(desk);
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(QSize(64, 48), 1))));
    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(desk.stream());
    ASSERT_TRUE(delivered.startOn(source, displayCapture()));
    ASSERT_TRUE(delivered.waitFor([&] { return delivered.frames.size() >= 3; }));

    GetParam().end(desk);
    ASSERT_TRUE(delivered.waitFor([&] { return !delivered.errors.empty(); }));
    source.stop();
    delivered.markStopped();
    ASSERT_EQ(delivered.errors.size(), 1u);
    EXPECT_EQ(delivered.order.back(), 'e') << "a frame came after the end";
    EXPECT_FALSE(delivered.errors.front().message.empty());
    source.stop();
    EXPECT_EQ(delivered.afterStop, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipeWireEnd,
    ::testing::Values(EndCase{"stream_stopped", [](Desk& desk) { desk.producer.disconnect(); }},
                      EndCase{"pipewire_gone", [](Desk& desk) { desk.daemon.kill(); }}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// stop() may come before start, and twice: nothing is handed on once it has returned. The
// desktop's connection went with the capture, so the same source does not start again (the
// portal hands out a new connection for that).
TEST(PipeWireStopTest, IsSafeTwiceAndNothingRunsAfterIt) {
    Desk desk;
    ASSERT_DESK_UP(desk);
    const QSize size(64, 48);
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, 1)).pointerAt({1, 1})));
    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(desk.stream());
    source.stop();
    ASSERT_TRUE(delivered.startOn(source, displayCapture()));
    ASSERT_TRUE(delivered.waitFor([&] { return delivered.frames.size() >= 2 && !delivered.cursors.empty(); }));
    source.stop();
    delivered.markStopped();
    source.stop();
    // The producer goes on; the stopped capture no longer reads it.
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, 2)).pointerAt({2, 2})));

    Delivered again;
    const Status restarted = again.startOn(source, displayCapture());
    EXPECT_FALSE(restarted);
    source.stop();
    again.markStopped();
    EXPECT_EQ(delivered.afterStop, 0);
    EXPECT_TRUE(delivered.errors.empty());
    EXPECT_TRUE(again.frames.empty());
    EXPECT_TRUE(again.errors.empty());

    // Once the stopped capture has left the graph, a new connection captures the same stream.
    Delivered resumed;  // outlives the source, whose threads write into it
    PipeWireScreenSource next(desk.stream());
    ASSERT_TRUE(resumed.startOn(next, displayCapture()));
    EXPECT_TRUE(resumed.frameShowing(producedPicture(size, 2)));
    next.stop();
}

struct RefusalCase {
    const char* name;
    std::function<ScreenCastStream(const Desk&)> stream;
    ScreenCaptureConfig config;
};

class PipeWireRefusals : public ::testing::TestWithParam<RefusalCase> {};

// A start that cannot capture says so at once, and hands nothing on.
TEST_P(PipeWireRefusals, FailTheStart) {
    const RefusalCase& c = GetParam();
    Desk desk;
    ASSERT_DESK_UP(desk);
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(QSize(64, 48), 1))));
    Delivered delivered;  // outlives the source, whose threads write into it
    PipeWireScreenSource source(c.stream(desk));
    const Status started = delivered.startOn(source, c.config);
    ASSERT_FALSE(started);
    EXPECT_FALSE(started.error().message.empty());
    source.stop();
    delivered.markStopped();
    EXPECT_TRUE(delivered.frames.empty());
    EXPECT_TRUE(delivered.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PipeWireRefusals,
    ::testing::Values(
        RefusalCase{"unknown_node",
                    [](const Desk& desk) {
                        ScreenCastStream stream = desk.stream();
                        stream.nodeId = 4000;
                        return stream;
                    },
                    displayCapture()},
        RefusalCase{"unsupported_rate", [](const Desk& desk) { return desk.stream(); }, displayCapture(25)},
        RefusalCase{"area_outside_stream", [](const Desk& desk) { return desk.stream(); },
                    displayCapture(60, QRect(100, 60, 10, 10))},
        RefusalCase{"area_outside_crop", [](const Desk& desk) { return desk.stream(QRect(0, 0, 10, 10)); },
                    displayCapture(60, QRect(20, 20, 10, 10))},
        // A descriptor that is no PipeWire connection: a pipe whose other end is closed.
        RefusalCase{"no_connection",
                    [](const Desk& desk) {
                        ScreenCastStream stream = desk.stream();
                        ::close(stream.pipeWireFd);
                        int ends[2] = {-1, -1};
                        if (pipe2(ends, O_CLOEXEC) == 0) ::close(ends[1]);
                        stream.pipeWireFd = ends[0];
                        return stream;
                    },
                    displayCapture()}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The default remote, as a session without the portal would use: the daemon of this session,
// connected afresh at each start, so the source starts again after a stop.
TEST(PipeWireDefaultRemoteTest, CapturesTheNodeOfThisSessionAgainAfterAStop) {
    Desk desk;
    ASSERT_DESK_UP(desk);
    const QSize size(64, 48);
    ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, 5))));
    PipeWireScreenSource source({-1, desk.producer.nodeId(), size, QPoint(0, 0), std::nullopt, true});
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Delivered delivered;
        ASSERT_TRUE(desk.producer.send(ProducedBuffer::showing(producedPicture(size, 5 + round))));
        ASSERT_TRUE(delivered.startOn(source, displayCapture()));
        EXPECT_TRUE(delivered.frameShowing(producedPicture(size, 5 + round)));
        source.stop();
        delivered.markStopped();
        EXPECT_EQ(delivered.afterStop, 0);
    }
}

}  // namespace
}  // namespace lumivid
