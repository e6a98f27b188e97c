#include <gtest/gtest.h>
#include <QCoreApplication>

#include "platform/common/host_clock.h"
#include "platform/desktop/fake_trash.h"
#include "platform/hot_key/fake_global_hot_key.h"
#include "platform/screen/fake_screen_source.h"
#include "support/temp_dir.h"

namespace lumivid {
namespace {

// The host clock and the screen frame are the platform's own code. Of the fakes that stand in for
// the Linux services in the recorder's and the library's tests, only those with behaviour of their
// own are checked here (frames sized by the capture's settings, a hot key that answers on the
// event loop, a trash that really moves folders); a fake that only hands back what a test put
// in it needs no test.

TEST(HostClockTest, RisesAndMatchesMonotonicClock) {
    const double before = hostTimeNow();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double after = hostTimeNow();
    EXPECT_LE(before, hostTimeFrom(now));
    EXPECT_LE(hostTimeFrom(now), after);
    EXPECT_DOUBLE_EQ(hostTimeFrom(timespec{3, 500000000}), 3.5);
}

TEST(HostClockTest, SecondsBecomeATimespecWithTheFractionInNanoseconds) {
    const struct {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    } cases[] = {{0.0, 0, 0}, {3.5, 3, 500000000}, {12.25, 12, 250000000}, {86400.75, 86400, 750000000}};
    for (const auto& c : cases) {
        const timespec value = timespecFromHostTime(c.seconds);
        EXPECT_EQ(value.tv_sec, c.wholeSeconds) << c.seconds;
        EXPECT_EQ(value.tv_nsec, c.nanoseconds) << c.seconds;
        EXPECT_DOUBLE_EQ(hostTimeFrom(value), c.seconds);
    }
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

TEST(KeyCombinationTest, ReadsAsTheUserTypesIt) {
    const struct {
        KeyCombination key;
        const char* text;
    } cases[] = {
        {KeyCombination::recorderToggle(), "Ctrl+Alt+R"},
        {{'7', KeyCombination::super | KeyCombination::shift}, "Shift+Super+7"},
        {{0xffbe /* F1 */, KeyCombination::alt}, "Alt+0xffbe"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.key.text(), c.text);
}

TEST(FakeGlobalHotKeyTest, TheObserverHearsEachChangeOfTheBinding) {
    FakeGlobalHotKey key;
    std::vector<HotKeyBinding> heard;
    key.setBindingObserver([&] { heard.push_back(key.binding()); });
    key.answersLater = true;
    ASSERT_TRUE(key.registerKey(KeyCombination::recorderToggle()));
    key.answer({HotKeyBinding::State::bound, "Super+R", {}});
    key.answer({HotKeyBinding::State::bound, "Super+R", {}});  // no change: nothing to tell
    key.unregisterKey();
    const std::vector<HotKeyBinding> expected{
        {HotKeyBinding::State::asking, {}, {}}, {HotKeyBinding::State::bound, "Super+R", {}}, {}};
    EXPECT_EQ(heard, expected);
}

TEST(FakeTrashTest, RoundTripMovesTheFolderOutAndBack) {
    test::TempDir dir;
    const std::filesystem::path reel = dir / "2026-01-02/10.00.00";
    std::filesystem::create_directories(reel);
    FakeTrash trash(dir / "trash");
    const auto trashed = trash.moveToTrash(reel);
    ASSERT_TRUE(trashed);
    EXPECT_FALSE(std::filesystem::exists(reel));
    EXPECT_TRUE(std::filesystem::exists(*trashed));
    std::filesystem::remove_all(dir / "2026-01-02");
    ASSERT_TRUE(trash.restore(*trashed, reel));
    EXPECT_TRUE(std::filesystem::is_directory(reel));
}

}  // namespace
}  // namespace lumivid
