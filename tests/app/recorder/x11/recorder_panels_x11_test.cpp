// The recorder's floating panels on a real X server with a window manager: where the bar
// appears, the keys a user presses on it, the countdown, drawing an area with the pointer, and
// a display recording that leaves the panels out.

#include <gtest/gtest.h>
#include <QProcess>

#include <mutex>

#include "app/polish/clock.h"
#include "app/recorder_panels/area_picker.h"
#include "app/recorder_panels/countdown_overlay.h"
#include "app/recorder_panels/recording_bar.h"
#include "platform/common/host_clock.h"
#include "platform/desktop/floating_window_hints.h"
#include "platform/linux_platform.h"
#include "recorder_harness.h"
#include "x11/x11_test_support.h"

namespace lumivid {
namespace {

QString xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    test::waitUntil([&] { return process.state() == QProcess::NotRunning; });
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The visible window of that name, or 0.
uint32_t findWindow(const QString& name) {
    const QString found =
        xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"), name});
    return found.isEmpty() ? 0 : found.split('\n').front().toUInt();
}

QPoint windowPosition(uint32_t id) {
    const QString shell =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(id)});
    QPoint position;
    for (const QString& line : shell.split('\n')) {
        if (line.startsWith(QStringLiteral("X="))) position.setX(line.mid(2).toInt());
        if (line.startsWith(QStringLiteral("Y="))) position.setY(line.mid(2).toInt());
    }
    return position;
}

// Keys go to whichever window has the focus, as a user's would.
void pressKey(const QString& key) { xdotool({QStringLiteral("key"), key}); }

void drag(QPoint from, QPoint to) {
    const QPoint middle = (from + to) / 2;
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
             QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("mousemove"), QString::number(middle.x()),
             QString::number(middle.y()), QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y()),
             QStringLiteral("mouseup"), QStringLiteral("1")});
}

// The desktop's screen source, keeping the last frame the recording got.
class TappedScreen final : public ScreenSource {
public:
    Status start(const ScreenCaptureConfig& config, FrameHandler onFrame, ErrorHandler onError) override {
        config_ = config;
        return real_->start(
            config,
            [this, onFrame = std::move(onFrame)](const ScreenFrame& frame) {
                {
                    std::lock_guard lock(mutex_);
                    last_ = frame.toImage();
                }
                onFrame(frame);
            },
            std::move(onError));
    }
    void stop() override { real_->stop(); }
    QSize frameSize() const override { return real_->frameSize(); }
    ScreenCaptureStats stats() const override { return real_->stats(); }

    QImage last() const {
        std::lock_guard lock(mutex_);
        return last_;
    }
    ScreenCaptureConfig config() const { return config_; }

private:
    std::unique_ptr<ScreenSource> real_ = LinuxPlatform::makeScreenSource();
    mutable std::mutex mutex_;
    QImage last_;
    ScreenCaptureConfig config_;
};

class PanelsOnX11 : public ::testing::Test, public test::RecorderHarness {
protected:
    PanelsOnX11() {
        RecorderServices s = services();
        s.sources = LinuxPlatform::makeSourceProvider();
        s.screen = tapped;
        s.bar = realBar;
        s.countdown = overlay;
        s.picker = areaPicker;
        s.clock = &Clock::system();
        s.hostClock = hostTimeNow;
        controller = std::make_unique<RecordingController>(std::move(s));
        realBar->attach(controller.get());
    }

    // Waits for the recording's hand-over, so nothing runs on after the test.
    void stopRecording() {
        bool handed = false;
        QObject::connect(controller.get(), &RecordingController::handedOver, controller.get(),
                         [&handed] { handed = true; });
        controller->stop();
        ASSERT_TRUE(test::waitUntil([&] { return handed; }, std::chrono::seconds(60)));
    }

    bool waitForPicker() {
        return test::waitUntil([&] {
            return areaPicker->panel() != nullptr && findWindow("Lumivid Area Picker") != 0 &&
                   QApplication::focusWidget() == areaPicker->panel();
        });
    }

    test::WindowManager windowManager;
    std::shared_ptr<TappedScreen> tapped = std::make_shared<TappedScreen>();
    std::shared_ptr<RecordingBar> realBar = std::make_shared<RecordingBar>();
    std::shared_ptr<CountdownOverlay> overlay = std::make_shared<CountdownOverlay>();
    std::shared_ptr<AreaPicker> areaPicker = std::make_shared<AreaPicker>();
    std::unique_ptr<RecordingController> controller;
};

TEST_F(PanelsOnX11, BarOpensAtItsPlaceOnEveryWorkspaceAndEscClosesIt) {
    ASSERT_TRUE(windowManager.running());
    controller->openBar();
    uint32_t id = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (id = findWindow("Lumivid Recording Bar")) != 0; }));
    // Centred, 40 above the bottom of the 1280 × 720 screen.
    EXPECT_TRUE(test::waitUntil([&] { return windowPosition(id) == QPoint(260, 720 - 40 - 76); }))
        << windowPosition(id).x() << "," << windowPosition(id).y();
    auto x11 = X11Connection::open();
    ASSERT_TRUE(x11);
    EXPECT_EQ((*x11)->cardinals(id, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL), std::vector<uint32_t>{0xFFFFFFFFu});
    const std::vector<uint32_t> states = (*x11)->cardinals(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
    const auto has = [](const std::vector<uint32_t>& atoms, uint32_t atom) {
        return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
    };
    // Openbox keeps a window on every workspace through its desktop alone; window managers
    // that know the sticky state show it there too.
    const uint32_t sticky = (*x11)->atom("_NET_WM_STATE_STICKY");
    if (has((*x11)->cardinals((*x11)->root(), "_NET_SUPPORTED", XCB_ATOM_ATOM), sticky)) {
        EXPECT_TRUE(has(states, sticky));
    }
    EXPECT_TRUE(has(states, (*x11)->atom("_NET_WM_STATE_ABOVE")));

    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == realBar->panel(); }));
    pressKey(QStringLiteral("Escape"));
    EXPECT_TRUE(test::waitUntil([&] { return !realBar->panel()->isVisible(); }));
    EXPECT_EQ(controller->phase(), RecordingPhase::idle());
    EXPECT_TRUE(test::waitUntil([&] { return findWindow("Lumivid Recording Bar") == 0; }));
}

TEST_F(PanelsOnX11, ReturnCountsDownThenShowsTheRecordingFace) {
    ASSERT_TRUE(windowManager.running());
    controller->setCountdownOn(true);
    controller->openBar();
    std::vector<int> digits;
    QPoint overlayAt;
    QObject::connect(controller.get(), &RecordingController::changed, controller.get(), [&] {
        if (controller->phase().is(RecordingPhase::Kind::countdown) &&
            (digits.empty() || digits.back() != controller->phase().digit)) {
            digits.push_back(controller->phase().digit);
        }
    });
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == realBar->panel(); }));
    pressKey(QStringLiteral("Return"));
    uint32_t badge = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (badge = findWindow("Lumivid Countdown")) != 0; }));
    overlayAt = windowPosition(badge);
    ASSERT_TRUE(test::waitUntil([&] { return controller->phase() == RecordingPhase::recording(); }, std::chrono::seconds(10)));
    EXPECT_EQ(digits, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(overlayAt, QPoint((1280 - 260) / 2, (720 - 260) / 2));
    EXPECT_EQ(overlay->panel()->digit(), 1);
    EXPECT_TRUE(realBar->panel()->showsRecordingFace());
    EXPECT_TRUE(realBar->panel()->isVisible());
    EXPECT_TRUE(test::waitUntil([&] { return findWindow("Lumivid Countdown") == 0; }));
    stopRecording();
}

TEST_F(PanelsOnX11, AnAreaIsDrawnWithThePointer) {
    ASSERT_TRUE(windowManager.running());
    controller->openBar();
    controller->setMode(RecordingMode::area);
    ASSERT_TRUE(waitForPicker());
    EXPECT_FALSE(realBar->panel()->isVisible());
    drag({500, 400}, {300, 250});
    ASSERT_TRUE(test::waitUntil([&] { return areaPicker->panel()->selection() == QRectF(300, 250, 200, 150); }));
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(test::waitUntil([&] { return controller->area().has_value(); }));
    EXPECT_EQ(*controller->area(), QRectF(300, 250, 200, 150));
    EXPECT_EQ(controller->mode(), RecordingMode::area);
    EXPECT_TRUE(test::waitUntil([&] { return realBar->panel()->isVisible(); }));
    EXPECT_TRUE(test::waitUntil([&] { return findWindow("Lumivid Area Picker") == 0; }));

    // Too narrow: Return leaves the picker open; Esc keeps the earlier area. The keys reach the
    // picker in the order they were typed, so when Esc has closed it, Return had its turn before:
    // had it taken the narrow area, the controller would hold it now.
    controller->chooseArea();
    ASSERT_TRUE(waitForPicker());
    drag({100, 100}, {163, 300});
    ASSERT_TRUE(test::waitUntil([&] { return areaPicker->panel()->selection() == QRectF(100, 100, 63, 200); }));
    int confirmations = 0;
    QObject::connect(areaPicker->panel(), &AreaPickerPanel::confirmed, [&] { ++confirmations; });
    pressKey(QStringLiteral("Return"));
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(test::waitUntil([&] { return areaPicker->panel() == nullptr; }));
    EXPECT_EQ(confirmations, 0) << "Return does not take an area too narrow to record";
    EXPECT_EQ(*controller->area(), QRectF(300, 250, 200, 150));
    EXPECT_EQ(controller->mode(), RecordingMode::area);
}

TEST_F(PanelsOnX11, EscWithoutAnEarlierAreaGoesBackToTheScreen) {
    ASSERT_TRUE(windowManager.running());
    controller->openBar();
    controller->setMode(RecordingMode::area);
    ASSERT_TRUE(waitForPicker());
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(test::waitUntil([&] { return areaPicker->panel() == nullptr; }));
    EXPECT_EQ(controller->mode(), RecordingMode::display);
    EXPECT_FALSE(controller->area());
    EXPECT_TRUE(test::waitUntil([&] { return findWindow("Lumivid Area Picker") == 0; }));
    EXPECT_TRUE(test::waitUntil([&] { return realBar->panel()->isVisible(); }));
}

// One frame of the whole screen as it shows, this process's windows included.
QImage grabWithOwnWindows() {
    auto source = LinuxPlatform::makeScreenSource();
    std::mutex mutex;
    QImage frame;
    ScreenCaptureConfig config;
    config.ownWindows = OwnWindows::included;
    const auto content = LinuxPlatform::makeSourceProvider()->content();
    if (!content || content->displays.empty()) return {};
    config.target.id = content->displays.front().id;
    const auto started = source->start(
        config,
        [&](const ScreenFrame& f) {
            std::lock_guard lock(mutex);
            if (frame.isNull()) frame = f.toImage();
        },
        [](const Error&) {});
    if (!started) return {};
    test::waitUntil([&] {
        std::lock_guard lock(mutex);
        return !frame.isNull();
    });
    source->stop();
    return frame;
}

// The bar over a window of another program: the recording shows the window, not the bar.
TEST_F(PanelsOnX11, ADisplayRecordingLeavesTheBarOut) {
    ASSERT_TRUE(windowManager.running());
    test::TestWindowOptions options;
    options.rect = QRect(0, 0, 1280, 720);
    options.title = "Backdrop";
    test::TestWindow backdrop(options);
    ASSERT_TRUE(backdrop.waitMapped(true));

    // The same part of the screen without the bar, from the platform's own grab.
    controller->setCountdownOn(false);
    controller->openBar();
    uint32_t id = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (id = findWindow("Lumivid Recording Bar")) != 0; }));
    ASSERT_TRUE(test::waitUntil([&] { return windowPosition(id) == QPoint(260, 604); }));
    const QRect barRect(QPoint(260, 604), RecordingBarPanel::panelSize);

    controller->start();
    ASSERT_TRUE(test::waitUntil([&] { return controller->phase() == RecordingPhase::recording(); }));
    ASSERT_TRUE(realBar->panel()->isVisible());
    EXPECT_EQ(tapped->config().ownWindows, OwnWindows::excluded);
    // A few frames in, so one is taken with the bar surely mapped.
    const double from = hostTimeNow() + 0.5;
    test::waitUntil([&] { return hostTimeNow() >= from && !tapped->last().isNull(); });
    const QImage recorded = tapped->last();
    // The screen itself, our windows included, does show the bar there.
    const QImage onScreen = grabWithOwnWindows();
    stopRecording();
    ASSERT_FALSE(recorded.isNull());
    ASSERT_FALSE(onScreen.isNull());

    const QRect under = backdrop.frame();
    const auto differing = [&](const QImage& picture) {
        int count = 0;
        for (int y = barRect.top(); y <= barRect.bottom(); y += 2) {
            for (int x = barRect.left(); x <= barRect.right(); x += 2) {
                const QRgb expected = test::patternPixel(x - under.x(), y - under.y());
                if ((picture.pixel(x, y) | 0xFF000000u) != (expected | 0xFF000000u)) ++count;
            }
        }
        return count;
    };
    EXPECT_EQ(differing(recorded), 0);
    EXPECT_GT(differing(onScreen), 1000);
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

// How many of the window and the frames around it up to the root are mapped and viewable.
int viewableWindowOrFrames(uint32_t window) {
    auto opened = X11Connection::open();
    if (!opened) return -1;
    X11Connection& x11 = **opened;
    int count = 0;
    for (xcb_window_t at = window; at != XCB_WINDOW_NONE && at != x11.root();) {
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(x11.get(), xcb_get_window_attributes(x11.get(), at), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) ++count;
        XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x11.get(), xcb_query_tree(x11.get(), at), nullptr));
        at = tree ? tree->parent : xcb_window_t(XCB_WINDOW_NONE);
    }
    return count;
}

// Without a compositor the picker dims a still of the screen: taken after the bar has left the
// screen, so no trace of the bar shows in it.
TEST_F(PanelsOnX11, TheAreaPickersStillHasNoTraceOfTheBar) {
    ASSERT_TRUE(windowManager.running());
    ASSERT_FALSE(compositorRunning());
    test::TestWindowOptions options;
    options.rect = QRect(0, 0, 1280, 720);
    options.title = "Backdrop";
    test::TestWindow backdrop(options);
    ASSERT_TRUE(backdrop.waitMapped(true));
    const QRect under = backdrop.frame();
    const auto differing = [&](const QImage& picture, const QRect& rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const QRgb expected = test::patternPixel(x - under.x(), y - under.y());
                if ((picture.pixel(x, y) | 0xFF000000u) != (expected | 0xFF000000u)) ++count;
            }
        }
        return count;
    };

    // Twice: the bar's first showing, and a second picking from a bar shown again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        if (round == 0) {
            controller->openBar();
        } else {
            pressKey(QStringLiteral("Escape"));
            ASSERT_TRUE(test::waitUntil([&] { return areaPicker->panel() == nullptr; }));
        }
        uint32_t id = 0;
        ASSERT_TRUE(test::waitUntil([&] { return (id = findWindow("Lumivid Recording Bar")) != 0; }));
        ASSERT_TRUE(test::waitUntil([&] { return windowPosition(id) == QPoint(260, 604); }));
        const QRect barRect(QPoint(260, 604), RecordingBarPanel::panelSize);
        // The bar is drawn on the screen before the picking starts.
        ASSERT_TRUE(test::waitUntil([&] { return differing(grabWithOwnWindows(), barRect) > 1000; }));

        if (round == 0) {
            controller->setMode(RecordingMode::area);
        } else {
            controller->chooseArea();
        }
        // Already then, before the picker's still, the bar and the window manager's frame around
        // it are off the screen.
        EXPECT_EQ(viewableWindowOrFrames(id), 0) << "the bar still shows as the still is taken";
        ASSERT_TRUE(waitForPicker());
        const QImage still = areaPicker->panel()->still();
        ASSERT_EQ(still.size(), QSize(1280, 720));
        EXPECT_EQ(differing(still, barRect), 0);
        still.save(QStringLiteral(LUMIVID_RECORDER_PNG_DIR "/area_picker_still_%1.png").arg(round));
    }
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(test::waitUntil([&] { return areaPicker->panel() == nullptr; }));
}

}  // namespace
}  // namespace lumivid
