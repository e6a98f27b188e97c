// The recorder's floating panels on a real X server with a window manager: where the bar
// appears, the keys a user presses on it, the countdown, drawing an area with the pointer, and
// a display recording that leaves the panels out.

#include <gtest/gtest.h>
#include <poll.h>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>

#include "app/polish/clock.h"
#include "app/recorder_panels/area_picker.h"
#include "app/recorder_panels/bar_controls.h"
#include "app/recorder_panels/countdown_overlay.h"
#include "app/recorder_panels/recording_bar.h"
#include "app/theme/chip_row.h"
#include "core/export/exporter.h"
#include "core/media/movie_probe.h"
#include "core/media/movie_tracks.h"
#include "core/model/project.h"
#include "core/model/recording_events.h"
#include "platform/common/host_clock.h"
#include "platform/desktop/floating_window_hints.h"
#include "platform/linux_platform.h"
#include "recorder_harness.h"
#include "support/temp_dir.h"
#include "x11/counted_pointer.h"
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
                    lastTime_ = frame.hostTime;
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
    // When the last frame was taken, on the host clock; 0 before the first.
    double lastTime() const {
        std::lock_guard lock(mutex_);
        return lastTime_;
    }
    ScreenCaptureConfig config() const { return config_; }

private:
    std::unique_ptr<ScreenSource> real_ = LinuxPlatform::makeScreenSource();
    mutable std::mutex mutex_;
    QImage last_;
    double lastTime_ = 0;
    ScreenCaptureConfig config_;
};

class PanelsOnX11 : public ::testing::Test, public test::RecorderHarness {
protected:
    PanelsOnX11() { makeController(); }

    // The desktop's screen and the real panels; the pointer and the microphone are the harness's
    // fakes unless given.
    void makeController(std::shared_ptr<PointerSource> realPointer = nullptr,
                        std::shared_ptr<MicrophoneSource> realMicrophone = nullptr) {
        controller.reset();
        RecorderServices s = services();
        s.sources = LinuxPlatform::makeSourceProvider();
        s.screen = tapped;
        s.bar = realBar;
        s.countdown = overlay;
        s.picker = areaPicker;
        s.clock = &Clock::system();
        s.hostClock = hostTimeNow;
        if (realPointer) s.pointer = std::move(realPointer);
        if (realMicrophone) s.microphone = std::move(realMicrophone);
        controller = std::make_unique<RecordingController>(std::move(s));
        realBar->attach(controller.get());
    }

    // Stops and waits for the hand-over: the reel's folder, empty when none was registered.
    std::filesystem::path stopAndKeep() {
        std::optional<QString> handed;
        QObject::connect(controller.get(), &RecordingController::handedOver, controller.get(),
                         [&handed](const QString& folder) { handed = folder; });
        controller->stop();
        EXPECT_TRUE(test::waitUntil([&] { return handed.has_value(); }, std::chrono::seconds(60)));
        return handed ? std::filesystem::path(handed->toStdString()) : std::filesystem::path();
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
    // The screen itself, our windows included, does show the bar there; a frame the recording
    // took after that must leave it out.
    const QImage onScreen = grabWithOwnWindows();
    const double shown = hostTimeNow();
    ASSERT_TRUE(test::waitUntil([&] { return tapped->lastTime() > shown; })) << "no frame after the bar showed";
    const QImage recorded = tapped->last();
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

// A window of another program that draws its picture (test::patternPixel) itself, a while
// after the server says a part of it was uncovered, as a busy program does: until then the
// screen keeps whatever was last drawn there.
class SlowlyRedrawnWindow {
public:
    SlowlyRedrawnWindow(const QRect& rect, std::chrono::milliseconds delay) : rect_(rect), delay_(delay) {
        auto opened = X11Connection::open();
        if (!opened) return;
        x11_ = std::move(opened.value());
        xcb_connection_t* c = x11_->get();
        window_ = xcb_generate_id(c);
        // No background: the server paints nothing where the window is uncovered.
        const uint32_t values[] = {XCB_BACK_PIXMAP_NONE, XCB_EVENT_MASK_EXPOSURE};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, x11_->root(), int16_t(rect.x()), int16_t(rect.y()),
                          uint16_t(rect.width()), uint16_t(rect.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          x11_->screen()->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK, values);
        // A desktop's own window (a file manager's, say): beneath every other, where it asked.
        const xcb_atom_t desktop = x11_->atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window_, x11_->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1,
                            &desktop);
        gc_ = xcb_generate_id(c);
        xcb_create_gc(c, gc_, window_, 0, nullptr);
        xcb_map_window(c, window_);
        xcb_flush(c);
        thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    ~SlowlyRedrawnWindow() {
        thread_ = {};
        if (!x11_) return;
        xcb_free_gc(x11_->get(), gc_);
        xcb_destroy_window(x11_->get(), window_);
        xcb_flush(x11_->get());
    }
    SlowlyRedrawnWindow(const SlowlyRedrawnWindow&) = delete;
    SlowlyRedrawnWindow& operator=(const SlowlyRedrawnWindow&) = delete;

private:
    void run(const std::stop_token& stop) {
        xcb_connection_t* c = x11_->get();
        while (!stop.stop_requested()) {
            bool exposed = false;
            while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
                exposed = exposed || (event->response_type & 0x7F) == XCB_EXPOSE;
                std::free(event);
            }
            if (exposed) {
                std::this_thread::sleep_for(delay_);
                draw(c);
                continue;
            }
            pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
            ::poll(&descriptor, 1, 50);
        }
    }
    void draw(xcb_connection_t* c) {
        constexpr int kRows = 32;
        const int width = rect_.width();
        std::vector<uint32_t> strip(size_t(width) * kRows);
        for (int top = 0; top < rect_.height(); top += kRows) {
            const int rows = std::min(kRows, rect_.height() - top);
            for (int y = 0; y < rows; ++y)
                for (int x = 0; x < width; ++x) strip[size_t(y) * width + size_t(x)] = test::patternPixel(x, top + y);
            xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window_, gc_, uint16_t(width), uint16_t(rows), 0, int16_t(top), 0,
                          x11_->screen()->root_depth, uint32_t(rows * width * 4),
                          reinterpret_cast<const uint8_t*>(strip.data()));
        }
        xcb_flush(c);
    }

    QRect rect_;
    std::chrono::milliseconds delay_;
    std::unique_ptr<X11Connection> x11_;
    uint32_t window_ = 0;
    uint32_t gc_ = 0;
    std::jthread thread_;
};

// Clicks the left button at `point` of the screen.
void clickScreenAt(QPoint point) {
    xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

// Without a compositor, the programs beneath the bar and its menu draw there again only a while
// after they have gone: the picker's still shows them whole all the same, opened from the AREA
// chip or from the source menu's Choose Area…, with no hole where the bar, the chip or the menu
// were.
TEST_F(PanelsOnX11, TheAreaPickersStillShowsWhatTheBarAndItsMenuCovered) {
    ASSERT_TRUE(windowManager.running());
    ASSERT_FALSE(compositorRunning());
    SlowlyRedrawnWindow backdrop(QRect(0, 0, 1280, 720), std::chrono::milliseconds(600));
    const auto differing = [](const QImage& picture, const QRect& rect) {
        int count = 0;
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (int x = rect.left(); x <= rect.right(); ++x) {
                if ((picture.pixel(x, y) | 0xFF000000u) != (test::patternPixel(x, y) | 0xFF000000u)) ++count;
            }
        }
        return count;
    };
    ASSERT_TRUE(test::waitUntil([&] { return differing(test::grabScreen(), QRect(0, 0, 1280, 720)) == 0; }));

    controller->openBar();
    uint32_t id = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (id = findWindow("Lumivid Recording Bar")) != 0; }));
    ASSERT_TRUE(test::waitUntil([&] { return windowPosition(id) == QPoint(260, 604); }));
    const QRect barRect(QPoint(260, 604), RecordingBarPanel::panelSize);
    ASSERT_TRUE(test::waitUntil([&] { return differing(grabWithOwnWindows(), barRect) > 1000; }));

    // From the chip.
    const ChipRow* chips = realBar->panel()->findChild<ChipRow*>();
    ASSERT_NE(chips, nullptr);
    const QRect chipRect(chips->mapToGlobal(chips->chipRect(2).topLeft().toPoint()), chips->chipRect(2).size().toSize());
    clickScreenAt(chipRect.center());
    ASSERT_TRUE(waitForPicker());
    QImage still = areaPicker->panel()->still();
    still.save(QStringLiteral(LUMIVID_RECORDER_PNG_DIR "/area_picker_from_chip.png"));
    ASSERT_EQ(still.size(), QSize(1280, 720));
    EXPECT_EQ(differing(still, chipRect), 0) << "the chip's place";
    EXPECT_EQ(differing(still, barRect), 0) << "the bar's place";
    // An area kept, so the bar stays in area mode with Choose Area… in its menu.
    drag({500, 400}, {300, 250});
    ASSERT_TRUE(test::waitUntil([&] { return areaPicker->panel()->selection() == QRectF(300, 250, 200, 150); }));
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(test::waitUntil([&] { return areaPicker->panel() == nullptr && realBar->panel()->isVisible(); }));
    ASSERT_TRUE(test::waitUntil([&] { return differing(grabWithOwnWindows(), barRect) > 1000; }));

    // From the source menu.
    const MenuLabelButton* source = realBar->panel()->findChild<MenuLabelButton*>();
    ASSERT_NE(source, nullptr);
    clickScreenAt(source->mapToGlobal(source->rect().center()));
    QMenu* menu = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr && menu->isVisible();
    }));
    QAction* chooseArea = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Choose Area…")) chooseArea = action;
    ASSERT_NE(chooseArea, nullptr);
    const QRect menuRect = menu->geometry();
    ASSERT_TRUE(test::waitUntil([&] { return differing(grabWithOwnWindows(), menuRect) > 100; }))
        << "the menu shows on the screen";
    clickScreenAt(menu->mapToGlobal(menu->actionGeometry(chooseArea).center()));
    ASSERT_TRUE(waitForPicker());
    still = areaPicker->panel()->still();
    still.save(QStringLiteral(LUMIVID_RECORDER_PNG_DIR "/area_picker_from_menu.png"));
    ASSERT_EQ(still.size(), QSize(1280, 720));
    EXPECT_EQ(differing(still, barRect), 0) << "the bar's place";
    EXPECT_EQ(differing(still, menuRect), 0) << "the menu's place";
    pressKey(QStringLiteral("Escape"));
    ASSERT_TRUE(test::waitUntil([&] { return areaPicker->panel() == nullptr; }));
}

// A window of this program standing in for the main window, which stays over the recorded
// screen (left out of the picture) while a display is recorded; it counts the presses it gets.
class StandInMainWindow final : public QWidget {
public:
    StandInMainWindow() {
        setWindowTitle(QStringLiteral("Stand-in main window"));
        setGeometry(700, 120, 400, 300);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        ++presses;
        QWidget::mousePressEvent(event);
    }
};

// Presses on our own windows, which the recording leaves out of its picture, are no clicks of
// the recording: a press on the main window, and Pause and Resume on the bar, give no click row,
// so no zoom and no ripple on what lies beneath them; the press on the recorded program does.
TEST_F(PanelsOnX11, PressesOnOurOwnWindowsAreNoClicks) {
    ASSERT_TRUE(windowManager.running());
    auto pointer = std::make_shared<test::CountedPointer>(LinuxPlatform::makePointerSource());
    makeController(pointer);
    test::TestWindowOptions options;
    options.rect = QRect(0, 0, 1280, 720);
    options.title = "Recorded program";
    test::TestWindow program(options);
    ASSERT_TRUE(program.waitMapped(true));
    StandInMainWindow mainWindow;
    mainWindow.show();
    ASSERT_TRUE(test::waitUntil([&] { return findWindow("Stand-in main window") != 0; }));

    controller->setCountdownOn(false);
    controller->openBar();
    uint32_t bar = 0;
    ASSERT_TRUE(test::waitUntil([&] { return (bar = findWindow("Lumivid Recording Bar")) != 0; }));
    controller->start();
    ASSERT_TRUE(test::waitUntil([&] { return controller->phase() == RecordingPhase::recording(); }));
    ASSERT_TRUE(test::waitUntil([&] { return tapped->stats().delivered > 0; }));
    // The recording face in place, so its buttons are where they will be pressed.
    ASSERT_TRUE(test::waitUntil([&] { return !realBar->panel()->isChangingFace(); }));

    // Each press waits until the pointer source has read it (and our window has had it), so the
    // next one comes after it. The recorded program is pressed last: pressing it raises it over
    // the main window.
    int read = 0;
    const auto press = [&](QPoint at) {
        clickScreenAt(at);
        ++read;
        return test::waitUntil([&] { return pointer->presses() >= read; });
    };
    ASSERT_TRUE(press(mainWindow.mapToGlobal(mainWindow.rect().center())));
    ASSERT_TRUE(test::waitUntil([&] { return mainWindow.presses == 1; }));
    RoundSymbolButton* pause = realBar->panel()->pauseButton();
    ASSERT_TRUE(press(pause->mapToGlobal(pause->rect().center())));
    ASSERT_TRUE(test::waitUntil([&] { return controller->isPaused(); })) << "Pause was pressed";
    ASSERT_TRUE(press(pause->mapToGlobal(pause->rect().center())));
    ASSERT_TRUE(test::waitUntil([&] { return !controller->isPaused(); })) << "Resume was pressed";
    const QPoint onTheProgram(300, 200);
    ASSERT_TRUE(press(onTheProgram));
    const double pressed = hostTimeNow();
    test::waitUntil([&] { return hostTimeNow() >= pressed + 0.3; });

    const std::filesystem::path folder = stopAndKeep();
    ASSERT_FALSE(folder.empty());
    const auto events = RecordingEvents::decodeFile(test::readFile(folder / "events.json"));
    ASSERT_TRUE(events);
    ASSERT_EQ(events->clicks.size(), 1u) << "the press on the recorded program alone";
    EXPECT_NEAR(events->clicks[0][1], 300.0 / 1280.0, 0.002);
    EXPECT_NEAR(events->clicks[0][2], 200.0 / 720.0, 0.002);
    const auto reel = Project::load(folder);
    ASSERT_TRUE(reel);
    EXPECT_EQ(reel->info().settings.zooms.size(), 1u) << "one zoom, on the recorded program";
}

// The bar's part of the screen, as the desktop shows it, for a person to look at.
void saveBarPicture(const RecordingBarPanel& bar, const QString& name) {
    const QImage screen = grabWithOwnWindows();
    ASSERT_FALSE(screen.isNull());
    const QRect place(bar.mapToGlobal(QPoint(0, 0)), bar.size());
    EXPECT_TRUE(screen.copy(place.adjusted(-8, -8, 8, 8))
                    .save(QStringLiteral(LUMIVID_RECORDER_PNG_DIR "/") + name + QStringLiteral(".png")));
}

// On a desktop without a sound server, the microphone switched on: the bar says at once that it
// can't be used, and again as the recording runs; the recording goes on without it, raw.mov gets
// no sound track, and the reel renders to MP4.
TEST_F(PanelsOnX11, WithoutASoundServerTheBarSaysSoAndTheReelRenders) {
    ASSERT_TRUE(windowManager.running());
    const test::TempDir runtime;  // where a sound server would listen; none does
    const test::ScopedEnv noServer("PULSE_SERVER", std::nullopt);
    const test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.path().string());
    makeController(nullptr, std::shared_ptr<MicrophoneSource>(LinuxPlatform::makeMicrophoneSource()));
    test::TestWindowOptions options;
    options.rect = QRect(0, 0, 1280, 720);
    options.title = "Recorded program";
    test::TestWindow program(options);
    ASSERT_TRUE(program.waitMapped(true));

    controller->setCountdownOn(false);
    controller->openBar();
    ASSERT_TRUE(test::waitUntil([&] { return findWindow("Lumivid Recording Bar") != 0; }));
    RecordingBarPanel* bar = realBar->panel();
    ASSERT_FALSE(bar->stopNote()->isVisible());
    clickScreenAt(bar->micToggle()->mapToGlobal(bar->micToggle()->rect().center()));
    ASSERT_TRUE(test::waitUntil([&] { return controller->micOn(); }));
    ASSERT_TRUE(test::waitUntil([&] { return bar->stopNote()->isVisible(); })) << "said as it is switched on";
    EXPECT_EQ(bar->stopNote()->text(),
              QStringLiteral("The microphone can’t be used: there’s no sound server (PulseAudio or PipeWire) on this "
                             "desktop. The recording will have no sound."));
    EXPECT_EQ(bar->micToggle()->toolTip(), QStringLiteral("Microphone: on"));
    test::waitUntil([&] { return false; }, std::chrono::milliseconds(300));  // the bar redrawn on the screen
    saveBarPicture(*bar, QStringLiteral("x11_bar_no_sound_server_choosing"));

    controller->start();
    ASSERT_TRUE(test::waitUntil([&] { return controller->phase() == RecordingPhase::recording(); }));
    ASSERT_TRUE(test::waitUntil([&] { return bar->deviceLossNote()->isVisible(); })) << "said as it starts";
    EXPECT_EQ(bar->deviceLossNote()->text(), QStringLiteral("No microphone"));
    EXPECT_TRUE(bar->deviceLossNote()->toolTip().contains(QStringLiteral("no sound server")));
    const double started = hostTimeNow();
    test::waitUntil([&] { return hostTimeNow() >= started + 1.5; }, std::chrono::seconds(10));
    saveBarPicture(*bar, QStringLiteral("x11_bar_no_sound_server_recording"));

    const std::filesystem::path folder = stopAndKeep();
    ASSERT_FALSE(folder.empty()) << "the recording went on without the microphone";
    EXPECT_TRUE(notices->alerts.empty());
    const auto tracks = MovieTracks::load(folder / "raw.mov");
    ASSERT_TRUE(tracks) << tracks.error().describe();
    EXPECT_FALSE(tracks->hasSound) << "no sound track that nothing could fill";
    const auto reel = Project::load(folder);
    ASSERT_TRUE(reel);
    EXPECT_FALSE(reel->info().hasAudio);

    const test::TempDir renders;
    ExportOptions mp4;
    mp4.format = ExportFormat::mp4;
    mp4.shortSide = 360;
    mp4.fps = 30;
    const ExportCancel cancel;
    const Status rendered =
        Exporter::exportReel(*reel, reel->info().settings, mp4, renders / "reel.mp4", std::nullopt, cancel, {}, {});
    ASSERT_TRUE(rendered) << rendered.error().describe();
    const auto movie = probeMovie(renders / "reel.mp4");
    ASSERT_TRUE(movie);
    EXPECT_NEAR(movie->durationSeconds, reel->info().duration, 0.2);
    EXPECT_FALSE(movie->hasAudio);
}

}  // namespace
}  // namespace lumivid
