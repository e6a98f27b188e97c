#include <atomic>
#include <cmath>
#include <functional>
#include <mutex>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "platform/common/host_clock.h"
#include "platform/devices/av_camera_source.h"
#include "platform/devices/av_device_reader.h"
#include "platform/devices/av_microphone_source.h"
#include "platform/linux_platform.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace lumivid {
namespace {

using test::waitUntil;

TEST(AvCameraSourceTest, TestPatternThroughTheDeviceReaderGivesTimedFrames) {
    AvCameraSource camera(DeviceInput{"lavfi", "color=c=0x3366cc:size=160x120:rate=30,format=yuv420p,realtime", {}});
    ASSERT_EQ(camera.deviceName(), "color=c=0x3366cc:size=160x120:rate=30,format=yuv420p,realtime");
    std::mutex mutex;
    std::vector<CameraFrame> frames;
    std::vector<double> handedOver;  // when each frame reached the handler
    std::vector<Error> errors;
    const double before = hostTimeNow();
    const auto state = camera.start(
        [&](const CameraFrame& frame) {
            const std::lock_guard lock(mutex);
            frames.push_back(frame);
            handedOver.push_back(hostTimeNow());
        },
        [&](const Error& error) {
            const std::lock_guard lock(mutex);
            errors.push_back(error);
        });
    ASSERT_TRUE(state) << state.error().cause;
    EXPECT_EQ(*state, DeviceState::running);
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(mutex);
        return frames.size() >= 6;
    }));
    camera.stop();

    EXPECT_TRUE(errors.empty());
    // The test pattern's clock is neither the host's nor the wall's: its first frame is placed
    // when it arrives, and the others follow on the pattern's own clock. (A later frame may be
    // handed over before its time when the first one arrived late on a busy machine.)
    EXPECT_GE(frames.front().hostTime, before);
    EXPECT_LE(frames.front().hostTime, handedOver.front());
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].image.size(), QSize(160, 120));
        EXPECT_EQ(frames[i].image.format(), QImage::Format_ARGB32_Premultiplied);
        if (i > 0) {
            EXPECT_NEAR(frames[i].hostTime - frames[i - 1].hostTime, 1.0 / 30, 1e-6);
        }
    }
    // The colour survives the trip through YUV 4:2:0 and the conversion to BGRA.
    const QColor colour = frames.front().image.pixelColor(80, 60);
    EXPECT_NEAR(colour.red(), 0x33, 3);
    EXPECT_NEAR(colour.green(), 0x66, 3);
    EXPECT_NEAR(colour.blue(), 0xcc, 3);
    EXPECT_EQ(colour.alpha(), 255);
}

TEST(AvMicrophoneSourceTest, SineThroughTheDeviceReaderIsMonoFortyEightKilohertz) {
    // A stereo 44.1 kHz tone: the source converts it.
    AvMicrophoneSource microphone(
        DeviceInput{"lavfi", "sine=frequency=440:sample_rate=44100,aformat=channel_layouts=stereo", {}});
    std::mutex mutex;
    std::vector<AudioBuffer> buffers;
    size_t samples = 0;
    const auto state = microphone.start(
        [&](const AudioBuffer& buffer) {
            const std::lock_guard lock(mutex);
            if (samples >= AudioBuffer::kSampleRate) return;
            buffers.push_back(buffer);
            samples += buffer.samples.size();
        },
        {});
    ASSERT_TRUE(state) << state.error().cause;
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(mutex);
        return samples >= AudioBuffer::kSampleRate;
    }));
    microphone.stop();

    double energy = 0.0;
    size_t count = 0;
    for (size_t i = 0; i < buffers.size(); ++i) {
        for (const float sample : buffers[i].samples) energy += static_cast<double>(sample) * sample;
        count += buffers[i].samples.size();
        if (i > 0) {
            // Each buffer starts where the one before ended.
            EXPECT_NEAR(buffers[i].hostTime, buffers[i - 1].hostTime + buffers[i - 1].duration(), 0.002);
        }
    }
    // The tone's amplitude is 1/8; a sine's RMS is its amplitude / √2.
    EXPECT_NEAR(std::sqrt(energy / static_cast<double>(count)), 0.125 / std::sqrt(2.0), 0.005);
}

TEST(AvDeviceSourcesTest, WithoutDeviceTheSourceSaysNone) {
    test::TempDir runtime;
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedServer = qgetenv("PULSE_SERVER");
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
    qunsetenv("PULSE_SERVER");
    AvMicrophoneSource microphone;
    const std::optional<std::string> name = microphone.deviceName();
    const auto state = microphone.start({}, {});
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    if (!savedServer.isEmpty()) qputenv("PULSE_SERVER", savedServer);
    EXPECT_FALSE(name.has_value());
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, DeviceState::none);

    if (AvCameraSource::firstVideoDevice()) GTEST_SKIP() << "this machine has a camera";
    AvCameraSource camera;
    EXPECT_FALSE(camera.deviceName().has_value());
    const auto cameraState = camera.start({}, {});
    ASSERT_TRUE(cameraState);
    EXPECT_EQ(*cameraState, DeviceState::none);
}

TEST(AvDeviceSourcesTest, DeviceThatCannotBeOpenedIsAnError) {
    struct Case {
        DeviceInput input;
    };
    for (const Case& c : {Case{{"lavfi", "nosuchsource=size=2x2", {}}}, Case{{"nosuchformat", "x", {}}},
                          Case{{"v4l2", "/nonexistent/video9", {}}}}) {
        AvCameraSource camera(c.input);
        const auto state = camera.start({}, {});
        ASSERT_FALSE(state) << c.input.format;
        EXPECT_EQ(state.error().message, "The camera couldn’t be opened.");
        EXPECT_FALSE(state.error().cause.empty());
    }
}

TEST(AvDeviceSourcesTest, InputThatEndsReportsOnceAndStops) {
    AvCameraSource camera(DeviceInput{"lavfi", "testsrc=size=32x32:rate=30:duration=0.2", {}});
    std::mutex mutex;
    int frames = 0;
    int errors = 0;
    ASSERT_TRUE(camera.start(
        [&](const CameraFrame&) {
            const std::lock_guard lock(mutex);
            ++frames;
        },
        [&](const Error&) {
            const std::lock_guard lock(mutex);
            ++errors;
        }));
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(mutex);
        return errors > 0;
    }));
    camera.stop();
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(frames, 6);
}

// Once stop() returns, a source's reading thread has ended and its handlers are let go: no
// picture or sound can arrive after it, whether the source was stopped while delivering as fast
// as its input allows or its input had ended (when nothing follows the end either).
TEST(AvDeviceSourcesTest, NothingArrivesAfterStopReturns) {
    // What the handlers saw; they hold it, so the test sees when the source lets them go.
    struct Witness {
        std::atomic<int> deliveries{0};
        std::atomic<int> ends{0};
        std::atomic<int> late{0};  // after the end, or after stop() returned
        std::atomic<bool> stopped{false};
        void heard(bool end) {
            if (stopped || ends > 0) ++late;
            ++(end ? ends : deliveries);
        }
    };
    using Heard = std::function<void(bool end)>;
    struct Case {
        const char* name;
        bool inputEnds;
        // Starts the source with every delivery and its end going to `heard`; gives its stop.
        std::function<std::function<void()>(Heard heard)> start;
    };
    // A camera or a microphone reading `input` through lavfi.
    const auto source = [](auto kind, const char* input) {
        using Source = typename decltype(kind)::type;
        return [input](Heard heard) -> std::function<void()> {
            auto started = std::make_shared<Source>(DeviceInput{"lavfi", input, {}});
            const auto state =
                started->start([heard](const auto&) { heard(false); }, [heard](const Error&) { heard(true); });
            EXPECT_TRUE(state) << state.error().cause;
            return [started] { started->stop(); };
        };
    };
    const auto camera = [&](const char* input) { return source(std::type_identity<AvCameraSource>{}, input); };
    const auto microphone = [&](const char* input) { return source(std::type_identity<AvMicrophoneSource>{}, input); };
    const Case cases[] = {
        {"camera delivering", false, camera("testsrc=size=64x48:rate=30")},
        {"camera whose input ended", true, camera("testsrc=size=32x32:rate=30:duration=0.2")},
        {"microphone delivering", false, microphone("sine=frequency=440:sample_rate=48000")},
        {"microphone whose input ended", true, microphone("sine=frequency=440:sample_rate=48000:duration=0.2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto witness = std::make_shared<Witness>();
        const std::function<void()> stop = c.start([witness](bool end) { witness->heard(end); });
        ASSERT_TRUE(waitUntil([&] { return c.inputEnds ? witness->ends > 0 : witness->deliveries >= 20; }));
        stop();
        witness->stopped = true;
        EXPECT_EQ(witness.use_count(), 1) << "the source still holds its handlers";
        EXPECT_EQ(witness->late, 0);
        EXPECT_EQ(witness->ends, c.inputEnds ? 1 : 0);
        EXPECT_GT(witness->deliveries, 0);
    }
}

// What the application gets from the factory runs the same device code.
TEST(AvDeviceSourcesTest, FactorySourcesReadTheInputTheyAreGiven) {
    const std::unique_ptr<MicrophoneSource> microphone =
        LinuxPlatform::makeMicrophoneSource(DeviceInput{"lavfi", "sine=frequency=1000:sample_rate=48000", {}});
    std::mutex mutex;
    size_t samples = 0;
    const auto state = microphone->start(
        [&](const AudioBuffer& buffer) {
            const std::lock_guard lock(mutex);
            samples += buffer.samples.size();
        },
        {});
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, DeviceState::running);
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(mutex);
        return samples >= 4800;
    }));
    microphone->stop();
}

TEST(DeviceClockTest, StampsArePlacedOnTheHostClock) {
    const double wall = 1.7e9;
    const double host = 5000.0;
    struct Case {
        double stamp;
        std::optional<double> expected;
    };
    for (const Case& c : {Case{wall - 0.05, host - 0.05}, Case{host - 0.2, host - 0.2}, Case{wall - 3.0, std::nullopt},
                          Case{0.0, std::nullopt}, Case{host + 0.5, host + 0.5}}) {
        const std::optional<double> placed = hostTimeOfDeviceStamp(c.stamp, wall, host);
        ASSERT_EQ(placed.has_value(), c.expected.has_value()) << c.stamp;
        if (placed) {
            EXPECT_NEAR(*placed, *c.expected, 1e-6) << c.stamp;
        }
    }
}

}  // namespace
}  // namespace lumivid
