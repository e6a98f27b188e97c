#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>
#include <QImage>

#include "platform/common/host_clock.h"
#include "platform/screen/x11_screen_source.h"
#include "platform/screen/x11_source_provider.h"
#include "support/held_on_threads.h"
#include "x11_test_support.h"

namespace lumivid {
namespace {

using test::patternPixel;
using test::TestWindow;
using test::TestWindowOptions;
using test::waitUntil;

// What a capture delivered, gathered on the capture thread.
struct Collected {
    std::mutex mutex;
    std::vector<ScreenFrame> frames;
    std::vector<Error> errors;
    bool keepFrames = false;  // hold only the newest frame otherwise, as an encoder would
    std::vector<double> times;
    std::vector<uint64_t> sequences;
    std::vector<QSize> sizes;

    ScreenSource::FrameHandler frameHandler() {
        return [this](const ScreenFrame& frame) {
            const std::lock_guard lock(mutex);
            times.push_back(frame.hostTime);
            sequences.push_back(frame.sequence);
            sizes.push_back(frame.size());
            frames.assign(1, frame);
        };
    }
    ScreenSource::ErrorHandler errorHandler() {
        return [this](const Error& error) {
            const std::lock_guard lock(mutex);
            errors.push_back(error);
        };
    }
    Status startOn(ScreenSource& source, const ScreenCaptureConfig& config) {
        return source.start(config, frameHandler(), errorHandler());
    }
    size_t count() {
        const std::lock_guard lock(mutex);
        return times.size();
    }
    QImage latest() {
        const std::lock_guard lock(mutex);
        return frames.empty() ? QImage() : frames.back().toImage();
    }
};

ScreenCaptureConfig windowCapture(uint32_t window) {
    ScreenCaptureConfig config;
    config.target = {CaptureTarget::Kind::window, window, std::nullopt};
    return config;
}

bool serverHasComposite() { return (*X11Connection::open())->hasComposite(); }

DisplayInfo firstDisplay() {
    auto x11 = X11Connection::open();
    return queryDisplays(**x11).front();
}

// Waits for a frame taken after `after` and returns it.
QImage frameAfter(Collected& collected, double after) {
    QImage image;
    waitUntil([&] {
        const std::lock_guard lock(collected.mutex);
        if (collected.frames.empty() || collected.frames.back().hostTime <= after) return false;
        image = collected.frames.back().toImage();
        return true;
    });
    return image;
}

// Pixels of `image` in `rect` (image coordinates) that differ from the pattern of a window
// whose top-left pattern pixel lies at `origin` in the image.
int patternMismatches(const QImage& image, const QRect& rect, QPoint origin) {
    int wrong = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixel(x, y) != patternPixel(x - origin.x(), y - origin.y())) ++wrong;
    return wrong;
}

// A real-time capture at 60 frames a second: its frames come in order, of the right size, and
// every tick up to the last frame was delivered or counted as skipped. A capture thread that
// another process keeps from the processor skips ticks that no code could save, so how many of
// the 60 a second arrive is a figure for bench_screen_capture (BM_Capture1080p60For10s), not a
// check here.
TEST(X11ScreenSourceTest, DisplayAtSixtyAccountsForEveryTick) {
    const DisplayInfo display = firstDisplay();
    ASSERT_EQ(display.frame.size(), QSize(1280, 800));
    X11ScreenSource source;
    Collected collected;
    ScreenCaptureConfig config;
    config.target = {CaptureTarget::Kind::display, display.id, std::nullopt};
    ASSERT_TRUE(collected.startOn(source, config));
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(collected.mutex);
        return !collected.sequences.empty() && collected.sequences.back() >= 125;
    }));
    source.stop();

    const ScreenCaptureStats stats = source.stats();
    for (size_t i = 1; i < collected.times.size(); ++i) {
        EXPECT_GT(collected.times[i], collected.times[i - 1]);
        EXPECT_GT(collected.sequences[i], collected.sequences[i - 1]);
    }
    for (const QSize& size : collected.sizes) EXPECT_EQ(size, QSize(1280, 800));
    EXPECT_TRUE(collected.errors.empty());
    EXPECT_EQ(stats.delivered, collected.count());
    const uint64_t skipped = stats.late + stats.withoutBuffer + stats.failedGrabs;
    EXPECT_GE(stats.delivered + skipped, collected.sequences.back() + 1) << "a tick was lost without a count";
}

TEST(X11ScreenSourceTest, AreaHasItsExactSizeAndContent) {
    TestWindow window(
        {QRect(100, 100, 400, 300), std::nullopt, "Pattern", "LumividTest", std::nullopt, std::nullopt, true});
    ASSERT_TRUE(window.waitMapped(false));
    const DisplayInfo display = firstDisplay();
    const QRect area(150, 120, 200, 100);

    X11ScreenSource source;
    Collected collected;
    ScreenCaptureConfig config;
    config.target = {CaptureTarget::Kind::display, display.id, area};
    config.fps = 30;
    ASSERT_TRUE(collected.startOn(source, config));
    const QImage image = frameAfter(collected, hostTimeNow());
    source.stop();

    ASSERT_EQ(image.size(), area.size());
    EXPECT_EQ(patternMismatches(image, image.rect(), QPoint(100, 100) - area.topLeft()), 0);
}

TEST(X11ScreenSourceTest, RefusesUnknownTargetsAndRates) {
    X11ScreenSource source;
    ScreenCaptureConfig badRate;
    badRate.target = {CaptureTarget::Kind::display, firstDisplay().id, std::nullopt};
    badRate.fps = 25;
    EXPECT_FALSE(source.start(badRate, {}, {}));
    ScreenCaptureConfig noDisplay;
    noDisplay.target = {CaptureTarget::Kind::display, 0xdead, std::nullopt};
    EXPECT_FALSE(source.start(noDisplay, {}, {}));
    ScreenCaptureConfig noWindow;
    noWindow.target = {CaptureTarget::Kind::window, 0x7ffffff, std::nullopt};
    EXPECT_FALSE(source.start(noWindow, {}, {}));
    ScreenCaptureConfig outside;
    outside.target = {CaptureTarget::Kind::display, firstDisplay().id, QRect(5000, 5000, 100, 100)};
    EXPECT_FALSE(source.start(outside, {}, {}));
    ScreenCaptureConfig noSize = badRate;
    noSize.fps = 30;
    noSize.frameSize = QSize(0, 720);
    EXPECT_FALSE(source.start(noSize, {}, {}));
    // Refused starts leave nothing behind: the same source still starts.
    ScreenCaptureConfig good = noSize;
    good.frameSize.reset();
    EXPECT_TRUE(source.start(good, {}, {}));
    source.stop();
}

// A window of its own (placed exactly) and one inside a window manager's frame: both are
// read from their own contents, so the window over them and the frame do not show.
TEST(X11ScreenSourceTest, CoveredWindowIsCapturedWholeThroughComposite) {
    if (!serverHasComposite()) GTEST_SKIP() << "the server has no Composite";
    for (const bool managed : {false, true}) {
        SCOPED_TRACE(managed ? "managed" : "unmanaged");
        std::optional<test::WindowManager> manager;
        if (managed) {
            manager.emplace();
            ASSERT_TRUE(manager->running());
        }
        TestWindowOptions targetOptions;
        targetOptions.rect = QRect(200, 150, 320, 240);
        targetOptions.overrideRedirect = !managed;
        TestWindow target(targetOptions);
        ASSERT_TRUE(target.waitMapped(managed));
        TestWindowOptions coverOptions;
        coverOptions.rect = target.frame().translated(100, 80);
        coverOptions.solid = 0x00ff00;
        coverOptions.overrideRedirect = !managed;
        TestWindow cover(coverOptions);
        ASSERT_TRUE(cover.waitMapped(managed));

        X11ScreenSource source;
        Collected collected;
        ASSERT_TRUE(collected.startOn(source, windowCapture(target.id())));
        ASSERT_TRUE(source.readsWindowContents());
        const QImage image = frameAfter(collected, hostTimeNow());
        source.stop();

        ASSERT_EQ(image.size(), QSize(320, 240));
        EXPECT_EQ(patternMismatches(image, image.rect(), QPoint(0, 0)), 0);
    }
}

TEST(X11ScreenSourceTest, WindowThatGrowsIsFittedIntoTheStartingSize) {
    TestWindow window({QRect(50, 50, 320, 240), 0x3366cc, "Grows", "LumividTest", std::nullopt, std::nullopt, true});
    ASSERT_TRUE(window.waitMapped(false));
    X11ScreenSource source;
    Collected collected;
    ASSERT_TRUE(collected.startOn(source, windowCapture(window.id())));
    ASSERT_FALSE(frameAfter(collected, hostTimeNow()).isNull());

    // Twice as wide, as tall: fitted into 320 × 240 it fills the width and half the height.
    window.moveResize(QRect(80, 60, 640, 240));
    ASSERT_TRUE(waitUntil([&] { return window.frame().size() == QSize(640, 240); }));
    const QImage image = frameAfter(collected, hostTimeNow() + 0.05);
    source.stop();

    ASSERT_EQ(image.size(), QSize(320, 240));
    EXPECT_EQ(image.pixel(160, 120), 0xFF3366CCu);
    EXPECT_EQ(image.pixel(160, 10), 0xFF000000u);
    EXPECT_EQ(image.pixel(160, 230), 0xFF000000u);
}

TEST(X11ScreenSourceTest, ClosedWindowEndsTheCaptureWithAnError) {
    auto window = std::make_unique<TestWindow>(TestWindowOptions{QRect(50, 50, 200, 200), 0x808080, "Closes",
                                                                 "LumividTest", std::nullopt, std::nullopt, true});
    ASSERT_TRUE(window->waitMapped(false));
    X11ScreenSource source;
    Collected collected;
    ASSERT_TRUE(collected.startOn(source, windowCapture(window->id())));
    window.reset();
    ASSERT_TRUE(waitUntil([&] {
        const std::lock_guard lock(collected.mutex);
        return !collected.errors.empty();
    }));
    source.stop();
    EXPECT_EQ(collected.errors.size(), 1u);
}

TEST(X11ScreenSourceTest, OwnWindowsAreLeftOutOfDisplayFrames) {
    if (!serverHasComposite()) GTEST_SKIP() << "the server has no Composite";
    TestWindow other({QRect(0, 0, 600, 400), std::nullopt, "Other", "LumividTest", std::nullopt, std::nullopt, true});
    ASSERT_TRUE(other.waitMapped(false));
    TestWindow ours(
        {QRect(100, 100, 200, 150), 0xff0000, "Ours", "Lumivid", static_cast<uint32_t>(getpid()), std::nullopt, true});
    ASSERT_TRUE(ours.waitMapped(false));
    const DisplayInfo display = firstDisplay();

    struct Case {
        OwnWindows ownWindows;
        bool oursShows;
    };
    for (const Case& c : {Case{OwnWindows::excluded, false}, Case{OwnWindows::included, true}}) {
        X11ScreenSource source;
        Collected collected;
        ScreenCaptureConfig config;
        config.target = {CaptureTarget::Kind::display, display.id, QRect(0, 0, 600, 400)};
        config.ownWindows = c.ownWindows;
        ASSERT_TRUE(collected.startOn(source, config));
        EXPECT_EQ(source.excludesOwnWindows(), !c.oursShows);
        const QImage image = frameAfter(collected, hostTimeNow());
        source.stop();
        ASSERT_EQ(image.size(), QSize(600, 400));
        EXPECT_EQ(image.pixel(150, 150) == 0xFFFF0000u, c.oursShows);
        // Where our window is left out, the window under it shows.
        if (!c.oursShows) {
            EXPECT_EQ(patternMismatches(image, QRect(100, 100, 200, 150), QPoint(0, 0)), 0);
        }
        EXPECT_EQ(patternMismatches(image, QRect(320, 0, 280, 400), QPoint(0, 0)), 0);
    }
}

// A window shaped round (as xeyes is) over one of ours: Composite fills its picture, outside its
// shape, with what the screen showed beneath it when it was made, our window included. The frame
// shows it only inside its shape and, outside, the window beneath ours; a window without a shape
// is copied whole. Openbox shapes its frame around a round window too. A shape given or taken
// away while recording shows from the next frames on.
TEST(X11ScreenSourceTest, ShapedWindowsShowOnlyTheirShapeWhereOwnWindowsAreLeftOut) {
    if (!serverHasComposite()) GTEST_SKIP() << "the server has no Composite";
    constexpr uint32_t kBeneathColour = 0x0000ff;
    constexpr uint32_t kOursColour = 0xff0000;
    constexpr uint32_t kShapedColour = 0x00ff00;
    struct Case {
        const char* name;
        bool roundAtStart;
        bool roundLater;
        bool managed;
    };
    const Case cases[] = {
        {"round", true, true, false},
        {"round-managed", true, true, true},
        {"rectangular", false, false, false},
        {"made-round-while-recording", false, true, false},
        {"made-rectangular-while-recording", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<test::WindowManager> manager;
        if (c.managed) {
            manager.emplace();
            ASSERT_TRUE(manager->running());
        }
        // Openbox keeps the windows it manages below unmanaged ones: the window beneath is
        // managed when the shaped one is.
        TestWindowOptions beneathOptions;
        beneathOptions.rect = QRect(20, 20, 560, 360);
        beneathOptions.solid = kBeneathColour;
        beneathOptions.title = "Beneath";
        beneathOptions.overrideRedirect = !c.managed;
        TestWindow beneath(beneathOptions);
        ASSERT_TRUE(beneath.waitMapped(c.managed));
        TestWindowOptions oursOptions;
        oursOptions.rect = QRect(150, 100, 300, 240);
        oursOptions.solid = kOursColour;
        oursOptions.appName = "Lumivid";
        oursOptions.processId = static_cast<uint32_t>(getpid());
        oursOptions.overrideRedirect = true;
        TestWindow ours(oursOptions);
        ASSERT_TRUE(ours.waitMapped(false));
        TestWindowOptions shapedOptions;
        shapedOptions.rect = QRect(200, 120, 200, 200);
        shapedOptions.solid = kShapedColour;
        shapedOptions.title = "Shaped";
        shapedOptions.round = c.roundAtStart;
        shapedOptions.overrideRedirect = !c.managed;
        TestWindow shaped(shapedOptions);
        ASSERT_TRUE(shaped.waitMapped(c.managed));
        const QRect shapedRect = shaped.frame();
        ASSERT_EQ(shapedRect.size(), QSize(200, 200));

        X11ScreenSource source;
        Collected collected;
        ScreenCaptureConfig config;
        config.target = {CaptureTarget::Kind::display, firstDisplay().id, QRect(0, 0, 600, 400)};
        ASSERT_TRUE(collected.startOn(source, config));
        ASSERT_TRUE(source.excludesOwnWindows());
        QImage image = frameAfter(collected, hostTimeNow());
        if (c.roundLater != c.roundAtStart) {
            shaped.setRound(c.roundLater);
            // The frame being made as the change arrives may still have the old shape.
            frameAfter(collected, hostTimeNow());
            image = frameAfter(collected, hostTimeNow());
        }
        source.stop();
        ASSERT_EQ(image.size(), QSize(600, 400));
        image.save(QStringLiteral(LUMIVID_SHOTS_DIR "/x11-shaped-") + c.name + ".png");

        int oursShown = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) oursShown += image.pixel(x, y) == (0xFF000000u | kOursColour);
        EXPECT_EQ(oursShown, 0);
        int wrong = 0;
        for (int y = 0; y < shapedRect.height(); ++y)
            for (int x = 0; x < shapedRect.width(); ++x) {
                const bool inside = !c.roundLater || test::insideRoundShape(shapedRect.size(), x, y);
                const uint32_t expected = 0xFF000000u | (inside ? kShapedColour : kBeneathColour);
                wrong += image.pixel(shapedRect.left() + x, shapedRect.top() + y) != expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// What a server without Composite still gives: a window read from its place on the screen,
// followed when it moves, and our own windows in display frames.
TEST(X11ScreenSourceTest, WithoutCompositeWindowsAreReadFromTheScreen) {
    if (serverHasComposite()) GTEST_SKIP() << "runs on a server without Composite";
    TestWindowOptions options;
    options.rect = QRect(100, 100, 320, 240);
    options.overrideRedirect = true;
    TestWindow window(options);
    ASSERT_TRUE(window.waitMapped(false));
    X11ScreenSource source;
    Collected collected;
    ASSERT_TRUE(collected.startOn(source, windowCapture(window.id())));
    EXPECT_FALSE(source.readsWindowContents());
    EXPECT_EQ(patternMismatches(frameAfter(collected, hostTimeNow()), QRect(0, 0, 320, 240), QPoint(0, 0)), 0);

    window.moveResize(QRect(400, 300, 320, 240));
    ASSERT_TRUE(waitUntil([&] { return window.frame().topLeft() == QPoint(400, 300); }));
    const QImage moved = frameAfter(collected, hostTimeNow() + 0.05);
    source.stop();
    EXPECT_EQ(patternMismatches(moved, QRect(0, 0, 320, 240), QPoint(0, 0)), 0);

    TestWindowOptions oursOptions;
    oursOptions.rect = QRect(0, 0, 100, 100);
    oursOptions.solid = 0xff0000;
    oursOptions.processId = static_cast<uint32_t>(getpid());
    oursOptions.overrideRedirect = true;
    TestWindow ours(oursOptions);
    ASSERT_TRUE(ours.waitMapped(false));
    X11ScreenSource display;
    Collected displayed;
    ScreenCaptureConfig displayConfig;
    displayConfig.target = {CaptureTarget::Kind::display, firstDisplay().id, QRect(0, 0, 200, 200)};
    ASSERT_TRUE(displayed.startOn(display, displayConfig));
    EXPECT_FALSE(display.excludesOwnWindows());
    const QImage image = frameAfter(displayed, hostTimeNow());
    display.stop();
    EXPECT_EQ(image.pixel(50, 50), 0xFFFF0000u);
}

TEST(X11ScreenSourceTest, HeldFramesKeepTheirPixelsAndLaterFramesAreSkipped) {
    TestWindow window({QRect(0, 0, 64, 64), 0x123456, "Held", "LumividTest", std::nullopt, std::nullopt, true});
    ASSERT_TRUE(window.waitMapped(false));
    X11ScreenSource source;
    std::mutex mutex;
    std::vector<ScreenFrame> held;
    ASSERT_TRUE(source.start(windowCapture(window.id()),
                             [&](const ScreenFrame& frame) {
                                 const std::lock_guard lock(mutex);
                                 held.push_back(frame);
                             },
                             {}));
    ASSERT_TRUE(waitUntil([&] { return source.stats().withoutBuffer > 0; }));
    source.stop();
    // The receiver held every buffer: no more frames than buffers, and none was overwritten.
    ASSERT_FALSE(held.empty());
    EXPECT_LE(held.size(), X11ScreenSource::kPoolSize);
    for (const ScreenFrame& frame : held) EXPECT_EQ(frame.toImage().pixel(10, 10), 0xFF123456u);
}

// Frames dropped by the encoder's threads, not the capture's, after holding them a while: their
// buffers come home through the pool, so the capture keeps finding buffers long after it has
// handed out every one. The frames are fitted into a smaller size, so this process writes each
// buffer itself (a grab straight into shared memory is written by the server, out of the
// thread sanitizer's sight), and the sanitizer checks each write follows the last read.
TEST(X11ScreenSourceTest, FramesDroppedOnOtherThreadsGiveTheirBuffersBack) {
    TestWindow window({QRect(0, 0, 160, 120), 0x2468ac, "Held", "LumividTest", std::nullopt, std::nullopt, true});
    ASSERT_TRUE(window.waitMapped(false));
    std::atomic<int> wrongPixels{0};
    std::atomic<size_t> dropped{0};
    test::HeldOnThreads<ScreenFrame> holders(3, std::chrono::milliseconds(40), [&](const ScreenFrame& frame) {
        uint32_t pixel = 0;
        std::memcpy(&pixel, frame.pixels + 30 * frame.bytesPerLine + 40 * 4, sizeof pixel);
        if ((pixel & 0xFFFFFFu) != 0x2468ACu) ++wrongPixels;
        ++dropped;
    });

    X11ScreenSource source;
    ScreenCaptureConfig config;
    config.target = {CaptureTarget::Kind::display, firstDisplay().id, QRect(0, 0, 160, 120)};
    config.frameSize = QSize(80, 60);
    std::atomic<uint64_t> handed{0};
    ASSERT_TRUE(source.start(config, [&](const ScreenFrame& frame) { holders.hand(handed++, frame); }, {}));
    // Far more frames than buffers: only buffers given back on the holders' threads make them.
    ASSERT_TRUE(waitUntil([&] { return dropped.load() >= 6 * X11ScreenSource::kPoolSize; }));
    source.stop();
    holders.finish();
    EXPECT_EQ(wrongPixels.load(), 0);
    EXPECT_EQ(source.stats().delivered, handed.load());
}

}  // namespace
}  // namespace lumivid
