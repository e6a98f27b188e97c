#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/fake_camera_source.h"
#include "platform/fake_file_manager.h"
#include "platform/fake_global_hot_key.h"
#include "platform/fake_microphone_source.h"
#include "platform/fake_pointer_source.h"
#include "platform/fake_screen_access.h"
#include "platform/fake_screen_source.h"
#include "platform/fake_source_provider.h"
#include "platform/fake_trash.h"
#include "platform/host_clock.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// The fakes stand in for the Linux services in the recorder's and the library's tests; these
// check that they behave as the interfaces promise.

TEST(HostClockTest, RisesAndMatchesMonotonicClock) {
    const double before = hostTimeNow();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double after = hostTimeNow();
    EXPECT_LE(before, hostTimeFrom(now));
    EXPECT_LE(hostTimeFrom(now), after);
    EXPECT_DOUBLE_EQ(hostTimeFrom(timespec{3, 500000000}), 3.5);
}

TEST(FakeScreenSourceTest, DeliversFramesOfTheConfiguredSizeUntilStopped) {
    FakeScreenSource source;
    std::vector<ScreenFrame> frames;
    ScreenCaptureConfig config;
    config.frameSize = QSize(64, 32);
    ASSERT_TRUE(source.start(config, [&](const ScreenFrame& f) { frames.push_back(f); }, {}));
    source.deliver(1.0, 0xFFFF0000u);
    source.stop();
    source.deliver(2.0);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].size(), QSize(64, 32));
    EXPECT_EQ(frames[0].hostTime, 1.0);
    EXPECT_EQ(frames[0].toImage().pixel(3, 3), 0xFFFF0000u);
}

// The recorder queues views of the source's buffers: a buffer must stay out of the pool for
// exactly as long as some copy of its picture lives.
TEST(ScreenFrameTest, ViewSharesThePixelsAndHoldsTheBufferUntilItsLastCopyGoes) {
    auto buffer = std::make_shared<std::vector<uint8_t>>(std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0});
    ScreenFrame frame;
    frame.pixels = buffer->data();
    frame.owner = buffer;
    frame.width = 1;
    frame.height = 2;
    frame.bytesPerLine = 4;
    const std::weak_ptr<std::vector<uint8_t>> watch = buffer;
    buffer.reset();

    QImage view = frame.view();
    frame = ScreenFrame{};
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(view.constBits(), watch.lock()->data());
    EXPECT_EQ(view.size(), QSize(1, 2));
    EXPECT_EQ(view.format(), QImage::Format_RGB32);
    EXPECT_EQ(view.pixel(0, 1) & 0xFFFFFFu, 0x060504u);

    QImage copy = view;
    view = QImage();
    EXPECT_FALSE(watch.expired());
    copy = QImage();
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(ScreenFrame{}.view().isNull());
}

TEST(ScreenFrameTest, AViewQtRefusesLetsTheBufferGo) {
    auto buffer = std::make_shared<std::vector<uint8_t>>(8, 0);
    ScreenFrame frame;
    frame.pixels = buffer->data();
    frame.owner = buffer;
    frame.width = -1;  // no picture can be made of this
    frame.height = 2;
    frame.bytesPerLine = 4;
    const std::weak_ptr<std::vector<uint8_t>> watch = buffer;
    buffer.reset();
    EXPECT_TRUE(frame.view().isNull());
    frame = ScreenFrame{};
    EXPECT_TRUE(watch.expired());
}

TEST(FakeScreenSourceTest, StartFailureIsReturned) {
    FakeScreenSource source;
    source.startFailure = Error{ErrorDomain::platform, "gone", "test"};
    const Status status = source.start({}, {}, {});
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message, "gone");
}

TEST(FakeGlobalHotKeyTest, PressRunsTheLatestActionOnTheEventLoop) {
    FakeGlobalHotKey key;
    int first = 0;
    int second = 0;
    key.setAction([&] { ++first; });
    ASSERT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
    key.press();
    key.setAction([&] { ++second; });
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST(FakeGlobalHotKeyTest, ReplacedKeyNoLongerFires) {
    FakeGlobalHotKey key;
    int count = 0;
    key.setAction([&] { ++count; });
    ASSERT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
    ASSERT_TRUE(key.registerKey({0x71, KeyCombination::control}));
    key.press(KeyCombination::recorderToggle());
    QCoreApplication::processEvents();
    EXPECT_EQ(count, 0);
}

TEST(FakeDevicesTest, WithoutDeviceStartSaysNone) {
    FakeCameraSource camera;
    FakeMicrophoneSource microphone;
    camera.device.reset();
    microphone.device.reset();
    const auto cameraState = camera.start({}, {});
    const auto microphoneState = microphone.start({}, {});
    ASSERT_TRUE(cameraState);
    ASSERT_TRUE(microphoneState);
    EXPECT_EQ(*cameraState, DeviceState::none);
    EXPECT_EQ(*microphoneState, DeviceState::none);
}

TEST(FakeTrashTest, RoundTripMovesTheFolderOutAndBack) {
    test::TempDir dir;
    const QString reel = QString::fromStdString((dir / "2026-01-02/10.00.00").string());
    QDir().mkpath(reel);
    FakeTrash trash(QString::fromStdString((dir / "trash").string()));
    const auto trashed = trash.moveToTrash(reel);
    ASSERT_TRUE(trashed);
    EXPECT_FALSE(QFileInfo::exists(reel));
    EXPECT_TRUE(QFileInfo::exists(*trashed));
    QDir(QString::fromStdString((dir / "2026-01-02").string())).removeRecursively();
    ASSERT_TRUE(trash.restore(*trashed, reel));
    EXPECT_TRUE(QFileInfo(reel).isDir());
}

TEST(FakeSourcesTest, ProviderPointerAccessAndFilesAnswerAsSet) {
    FakeSourceProvider provider;
    provider.shareable.displays.push_back({1, "Virtual-1", QRect(0, 0, 1280, 800), 1.0});
    provider.shareable.windows.push_back({21, "Notes", "Editor", 4242, QRect(5, 6, 300, 200)});
    ASSERT_TRUE(provider.content());
    EXPECT_EQ(provider.content()->displays.size(), 1u);
    // One window's frame, as the list has it; none for a window it does not list, or when the
    // server is gone.
    EXPECT_EQ(provider.windowFrame(21), QRect(5, 6, 300, 200));
    EXPECT_FALSE(provider.windowFrame(22));
    provider.failure = Error{ErrorDomain::platform, "gone", "no server"};
    EXPECT_FALSE(provider.windowFrame(21));

    FakePointerSource pointer;
    std::vector<PointerPress> presses;
    ASSERT_TRUE(pointer.start({}, [&](const PointerPress& p) { presses.push_back(p); }));
    pointer.press(2.0, {10, 20}, PointerButton::right);
    ASSERT_EQ(presses.size(), 1u);
    EXPECT_EQ(presses[0], (PointerPress{2.0, {10, 20}, PointerButton::right}));

    FakeScreenAccess access;
    access.allowed = false;
    access.allowOnRequest = true;
    EXPECT_FALSE(access.preflight());
    EXPECT_TRUE(access.request());

    FakeFileManager files;
    EXPECT_TRUE(files.showItem("/tmp/x"));
    EXPECT_EQ(files.shown.size(), 1u);
}

}  // namespace
}  // namespace lumivid
