#include "desk.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include <chrono>
#include <thread>

#include "platform/host_clock.h"
#include "platform/x11_connection.h"

namespace lumivid::e2e {

namespace fs = std::filesystem;

namespace {

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList windowsNamed(const QString& pattern) {
    const QString found = run("xdotool", {"search", "--onlyvisible", "--name", pattern});
    return found.isEmpty() ? QStringList{} : found.split('\n');
}

const QString kMainWindow = QStringLiteral("^Lumivid$");
const QString kBar = QStringLiteral("^Lumivid Recording Bar$");

}  // namespace

bool waitFor(const std::function<bool()>& done, double seconds) {
    const double until = hostTimeNow() + seconds;
    while (!done()) {
        if (hostTimeNow() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

void sleepUntil(double hostTime) {
    const double left = hostTime - hostTimeNow();
    if (left > 0) std::this_thread::sleep_for(std::chrono::duration<double>(left));
}

Desk::Desk() : home_(dir_.path()), library_(dir_.path() / "library") {
    fs::create_directories(runtime());
    fs::permissions(runtime(), fs::perms::owner_all, fs::perm_options::replace);
    // No welcome sheet, and the recording begins at once: the test's clock is the movie's.
    QSettings settings(QString::fromStdString((home_ / "config/Lumivid/Lumivid.conf").string()), QSettings::IniFormat);
    settings.setValue("welcomeDone", true);
    settings.setValue("countdown", false);
    settings.sync();
    startXServer();
}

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
    library_ = folder;
    disk_ = disk;
}

void Desk::startApp(QProcess& app) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const auto path = [](const fs::path& p) { return QString::fromStdString(p.string()); };
    environment.insert("HOME", path(home_));
    environment.insert("XDG_CONFIG_HOME", path(home_ / "config"));
    environment.insert("XDG_RUNTIME_DIR", path(runtime()));
    environment.insert("XDG_DATA_HOME", path(home_ / "data"));
    environment.insert("XDG_CACHE_HOME", path(home_ / "cache"));
    environment.insert("LUMIVID_LIBRARY_DIR", path(library_));
    environment.insert("DISPLAY", server_->display());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("GSETTINGS_BACKEND", "memory");
    // No session bus: libdbus would otherwise start one on the test's display and leave it.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path(home_ / "no-session-bus"));
    // The finished reel opens in the editor, whose player looks for a sound server; PulseAudio's
    // client keeps its own folder, which is not Lumivid's to clean up, away from the runtime
    // folder the test checks.
    environment.insert("PULSE_RUNTIME_PATH", path(home_ / "pulse"));
    // What the recorder and the library say about the run, for the failure messages.
    environment.insert("QT_LOGGING_RULES", "lumivid.*.info=true");
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.setStandardOutputFile(path(home_ / ("run-" + std::to_string(++runs_) + ".log")));
    const auto [program, arguments] =
        disk_ ? disk_->command(LUMIVID_APP, {}) : std::pair{QString(LUMIVID_APP), QStringList{}};
    app.start(program, arguments);
    app.waitForStarted(30000);
}

std::string Desk::lastLog() const {
    QFile log(QString::fromStdString((home_ / ("run-" + std::to_string(runs_) + ".log")).string()));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return log.readAll().toStdString();
}

bool Desk::mainWindowShows() const { return !windowsNamed(kMainWindow).isEmpty(); }

bool Desk::barShows() const { return !windowsNamed(kBar).isEmpty(); }

bool Desk::askToRecord(const std::function<bool()>& answered) {
    // Minimised, so that the clicks of the recording land on the desktop, not on a control.
    for (const QString& window : windowsNamed(kMainWindow)) run("xdotool", {"windowminimize", "--sync", window});
    // The hot key works once the launch task has installed it, a moment after the window shows.
    for (int attempt = 0; attempt < 6 && !barShows(); ++attempt) {
        run("xdotool", {"key", "--clearmodifiers", "ctrl+alt+r"});
        waitFor([this] { return barShows(); }, 10);
    }
    for (int attempt = 0; attempt < 10; ++attempt) {
        const QStringList bar = windowsNamed(kBar);
        if (bar.isEmpty()) break;
        run("xdotool", {"windowactivate", "--sync", bar.front()});
        run("xdotool", {"key", "--clearmodifiers", "Return"});
        if (waitFor(answered, 5)) return true;
    }
    return waitFor(answered, 30);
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
