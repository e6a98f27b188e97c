// The main window through a recording, on a real X server with a window manager: whether the
// recording leaves it on the screen (X11 keeps it out of the picture) or puts it away (a desktop
// whose shared screen shows it), it is afterwards maximised, full screen or normal as it was
// before, and where it was.

#include <gtest/gtest.h>
#include <QDir>
#include <QMainWindow>

#include <algorithm>

#include "app/polish/toaster.h"
#include "app/recorder_panels/widget_recorder_notices.h"
#include "platform/common/x11_connection.h"
#include "recorder_harness.h"
#include "x11/x11_test_support.h"

namespace lumivid {
namespace {

// What the window manager says of the window: its states and where its client area lies.
struct ManagedWindow {
    bool maximized = false;
    bool fullScreen = false;
    bool viewable = false;
    QRect rect;

    bool operator==(const ManagedWindow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ManagedWindow& w) {
    return out << (w.maximized ? "maximised " : "") << (w.fullScreen ? "full-screen " : "")
               << (w.viewable ? "shown " : "hidden ") << w.rect.x() << "," << w.rect.y() << " " << w.rect.width() << "×"
               << w.rect.height();
}

ManagedWindow managed(const QWidget& window) {
    ManagedWindow seen;
    auto opened = X11Connection::open();
    if (!opened) return seen;
    X11Connection& x11 = **opened;
    xcb_connection_t* c = x11.get();
    const auto id = xcb_window_t(window.winId());
    const std::vector<uint32_t> states = x11.cardinals(id, "_NET_WM_STATE", XCB_ATOM_ATOM);
    const auto has = [&](const char* name) {
        return std::find(states.begin(), states.end(), x11.atom(name)) != states.end();
    };
    seen.maximized = has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
    seen.fullScreen = has("_NET_WM_STATE_FULLSCREEN");
    XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr));
    seen.viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, id, x11.root(), 0, 0), nullptr));
    if (geometry && origin) seen.rect = QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    return seen;
}

// Far longer than a window manager takes to do what it was asked.
constexpr std::chrono::seconds kWait(15);

class MainWindowBack : public ::testing::Test, public test::RecorderHarness {};

TEST_F(MainWindowBack, ComesBackAsAndWhereItWasAfterARecording) {
    test::WindowManager windowManager;
    ASSERT_TRUE(windowManager.running());
    enum class Shape { normal, maximized, fullScreen };
    const struct {
        const char* what;
        Shape shape;
        bool putAway;  // the desktop's shared screen shows our windows
    } cases[] = {
        {"normal-left-on-screen", Shape::normal, false},
        {"maximised-left-on-screen", Shape::maximized, false},
        {"full-screen-left-on-screen", Shape::fullScreen, false},
        {"normal-put-away", Shape::normal, true},
        {"maximised-put-away", Shape::maximized, true},
        {"full-screen-put-away", Shape::fullScreen, true},
    };
    Toaster toaster;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        resetController();
        recorded.clear();
        screen->ownWindowsShown = c.putAway;
        RecorderServices s = services();
        s.notices = std::make_shared<WidgetRecorderNotices>(toaster);
        RecordingController controller(std::move(s));
        QObject::connect(&controller, &RecordingController::reelRecorded,
                         [this](const Project& reel) { recorded.push_back(reel); });

        QMainWindow main;
        main.setObjectName(QStringLiteral("main"));
        main.setWindowTitle(QStringLiteral("Lumivid main window"));
        main.setGeometry(170, 130, 700, 450);
        switch (c.shape) {
            case Shape::normal: main.show(); break;
            case Shape::maximized: main.showMaximized(); break;
            case Shape::fullScreen: main.showFullScreen(); break;
        }
        const auto settled = [&] {
            const ManagedWindow now = managed(main);
            return now.viewable && now.maximized == (c.shape == Shape::maximized) &&
                   now.fullScreen == (c.shape == Shape::fullScreen) &&
                   (c.shape != Shape::normal || now.rect.topLeft() == QPoint(170, 130));
        };
        ASSERT_TRUE(test::waitUntil(settled, kWait)) << managed(main);
        // Still for a moment: the window manager has placed it for good.
        ManagedWindow before = managed(main);
        ASSERT_TRUE(test::waitUntil([&] {
            const ManagedWindow now = managed(main);
            return std::exchange(before, now) == now;
        }, kWait));
        const Qt::WindowStates qtBefore = main.windowState();

        controller.setCountdownOn(false);
        controller.openBar();
        controller.start();
        ASSERT_TRUE(test::waitUntil([&] { return controller.phase() == RecordingPhase::recording(); }));
        EXPECT_EQ(managed(main).viewable, !c.putAway) << "on the screen during the recording only where it is not in it";
        frames(0.3);
        bool handed = false;
        QObject::connect(&controller, &RecordingController::handedOver, [&handed] { handed = true; });
        controller.stop();
        ASSERT_TRUE(test::waitUntil([&] { return handed && !recorded.empty(); }));

        // Back, as it was and where it was, once the window manager has done what it was asked.
        EXPECT_TRUE(test::waitUntil([&] { return managed(main) == before; }, kWait))
            << "before: " << before << "; after: " << managed(main);
        EXPECT_EQ(main.windowState() & ~Qt::WindowActive, qtBefore & ~Qt::WindowActive);
        QDir().mkpath(QStringLiteral(LUMIVID_RECORDER_PNG_DIR));
        test::grabScreen().save(QStringLiteral(LUMIVID_RECORDER_PNG_DIR "/main_window_after_recording_%1.png")
                                    .arg(QLatin1String(c.what)));
    }
}

}  // namespace
}  // namespace lumivid
