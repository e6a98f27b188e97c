#include "desk.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <thread>

#include "e2e/common/x11_windows.h"
#include "platform/common/host_clock.h"
#include "platform/common/x11_connection.h"

namespace lumivid::e2e {

namespace fs = std::filesystem;

Desk::Desk() { startXServer(); }

Desk::~Desk() {
    windowManager_.reset();
    server_.reset();
}

bool Desk::startXServer() {
    windowManager_.reset();
    server_ = std::make_unique<XServer>();
    if (!server_->running()) return false;
    // This process's clicks, xdotool and openbox all go to it.
    qputenv("DISPLAY", server_->display().toLatin1());
    windowManager_ = std::make_unique<lumivid::test::WindowManager>();
    return windowManager_->running();
}

bool Desk::ready() const { return server_ && server_->running() && windowManager_ && windowManager_->running(); }

void Desk::useLibrary(const fs::path& folder, const SmallDisk* disk) {
    home_.setLibrary(folder);
    disk_ = disk;
}

void Desk::startApp(QProcess& app) {
    QProcessEnvironment environment = home_.environment(QProcessEnvironment::systemEnvironment());
    environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime().string()));
    environment.insert("DISPLAY", server_->display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // No session bus: libdbus would otherwise start one on the test's display and leave it.
    environment.insert("DBUS_SESSION_BUS_ADDRESS",
                       "unix:path=" + QString::fromStdString((home() / "no-session-bus").string()));
    environment.insert(overrides_);
    const auto [program, arguments] =
        disk_ ? disk_->command(LUMIVID_APP, {}) : std::pair{QString(LUMIVID_APP), QStringList{}};
    home_.start(app, environment, program, arguments);
}

bool Desk::mainWindowShows() const { return !windowsNamed(kMainWindowTitle).isEmpty(); }

bool Desk::barShows() const { return !windowsNamed(kRecordingBarTitle).isEmpty(); }

bool Desk::askToRecord(const std::function<bool()>& answered) {
    // Minimised, so that the clicks of the recording land on the desktop, not on a control.
    for (const QString& window : windowsNamed(kMainWindowTitle)) xdotool({"windowminimize", "--sync", window});
    // The hot key works once the launch task has installed it, a moment after the window shows.
    for (int attempt = 0; attempt < 6 && !barShows(); ++attempt) {
        xdotool({"key", "--clearmodifiers", "ctrl+alt+r"});
        waitUntil([this] { return barShows(); }, std::chrono::seconds(10));
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QStringList bar = windowsNamed(kRecordingBarTitle);
        if (bar.isEmpty()) break;
        xdotool({"windowactivate", "--sync", bar.front()});
        xdotool({"key", "--clearmodifiers", "Return"});
        if (waitUntil(answered, std::chrono::seconds(5))) return true;
    }
    return waitUntil(answered, std::chrono::seconds(30));
}

std::optional<MadeClick> Desk::click(double x, double y) {
    auto opened = X11Connection::open();
    if (!opened) return std::nullopt;
    X11Connection& x11 = **opened;
    xcb_connection_t* c = x11.get();
    const xcb_screen_t* screen = x11.screen();
    const auto px = static_cast<int16_t>(x * screen->width_in_pixels);
    const auto py = static_cast<int16_t>(y * screen->height_in_pixels);
    // The pointer comes to rest before the press, as a hand's does: the press is logged where
    // the pointer is, and the application reads that from its own sampling.
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x11.root(), px, py, 0);
    XcbReply<xcb_get_input_focus_reply_t> moved(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // A round trip: the server has carried the press out when the answer comes.
    XcbReply<xcb_get_input_focus_reply_t> synced(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    MadeClick made;
    made.hostTime = hostTimeNow();
    made.x = static_cast<double>(px) / screen->width_in_pixels;
    made.y = static_cast<double>(py) / screen->height_in_pixels;
    return made;
}

void Desk::killXServer() {
    windowManager_.reset();
    server_->kill();
}

bool Desk::restartXServer() { return startXServer(); }

}  // namespace lumivid::e2e
