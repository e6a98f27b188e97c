// Runs under Xvfb with openbox (see CMakeLists): the real application, its windows and focus.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QMargins>
#include <QRect>

#include "core/model/project.h"
#include "platform/common/x11_connection.h"
#include "support/media_tools.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"
#include "x11/x11_test_support.h"

namespace lumivid {
namespace {

using namespace std::chrono_literals;
using test::waitUntil;

QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Whether `process` runs now, not when this program last heard of it: a QProcess learns of the
// end only when asked or from the event loop, which does not run while another process is
// waited for.
bool stillRunning(QProcess& process) {
    return process.state() == QProcess::Running && !process.waitForFinished(0);
}

QString activeWindowName() { return run("xdotool", {"getactivewindow", "getwindowname"}); }

// The box of the rows and columns of the screen that are mostly a sheet panel's own colour (the
// window behind is dimmed, so it never has that colour). A picture at the panel's top may cover
// that colour there; the sides and the bottom edge are found exactly.
std::optional<QRect> panelOnScreen(const QImage& screen, QRgb panel) {
    std::vector<int> rows(screen.height()), columns(screen.width());
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (panel & 0xFFFFFF)) {
                ++rows[y];
                ++columns[x];
            }
        }
    }
    const auto span = [](const std::vector<int>& counts) -> std::optional<std::pair<int, int>> {
        const int enough = 60;
        int first = -1, last = -1;
        for (int k = 0; k < int(counts.size()); ++k) {
            if (counts[k] < enough) continue;
            if (first < 0) first = k;
            last = k;
        }
        if (first < 0) return std::nullopt;
        return std::pair{first, last};
    };
    const auto across = span(columns);
    const auto down = span(rows);
    if (!across || !down) return std::nullopt;
    return QRect(QPoint(across->first, down->first), QPoint(across->second, down->second));
}

// The active window's inside (its frame left out) on the screen, as the X server has it.
QRect activeWindowGeometry() {
    bool ok = false;
    const xcb_window_t window = run("xdotool", {"getactivewindow"}).toUInt(&ok);
    auto connection = X11Connection::open();
    if (!ok || !connection.ok()) return {};
    xcb_connection_t* c = (*connection)->get();
    XcbReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, (*connection)->root(), 0, 0), nullptr));
    if (!size || !place) return {};
    return {place->dst_x, place->dst_y, size->width, size->height};
}

// The application in a home of its own, so the test neither reads nor disturbs the user's.
class LumividProcesses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "run under xvfb-run";
        home_ = QString::fromStdString(dir_.path().string());
        QDir(home_).mkpath("runtime");
        QFile::setPermissions(home_ + "/runtime",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // No welcome sheet: the main window itself takes the focus.
        QSettings settings(home_ + "/config/Lumivid/Lumivid.conf", QSettings::IniFormat);
        settings.setValue("welcomeDone", true);
        settings.sync();
        environment_ = QProcessEnvironment::systemEnvironment();
        environment_.insert("HOME", home_);
        environment_.insert("XDG_CONFIG_HOME", home_ + "/config");
        environment_.insert("XDG_RUNTIME_DIR", home_ + "/runtime");
        environment_.insert("XDG_DATA_HOME", home_ + "/data");
        environment_.insert("XDG_CACHE_HOME", home_ + "/cache");
        environment_.insert("LUMIVID_LIBRARY_DIR", home_ + "/library");
        environment_.remove("QT_QPA_PLATFORM");
        // Ready once it manages windows, so the main window is managed and gets the focus.
        windowManager_.emplace();
        ASSERT_TRUE(windowManager_->running());
    }
    void TearDown() override {
        if (first_.state() != QProcess::NotRunning) {
            first_.terminate();
            first_.waitForFinished(5000);
        }
        windowManager_.reset();
    }

    void startLumivid(QProcess& process) {
        process.setProcessEnvironment(environment_);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(LUMIVID_APP), {});
        ASSERT_TRUE(process.waitForStarted());
    }

    test::TempDir dir_;
    QString home_;
    QProcessEnvironment environment_;
    std::optional<test::WindowManager> windowManager_;
    QProcess first_;
};

TEST_F(LumividProcesses, ASecondStartRaisesTheFirstAndEnds) {
    startLumivid(first_);
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == "Lumivid"; })) << "the main window came up";
    const QString window = run("xdotool", {"getactivewindow"});
    // Asked again until it happens: on a busy machine the window manager may still be settling
    // the new window when the first request comes.
    ASSERT_TRUE(waitUntil([&] {
        run("xdotool", {"windowminimize", "--sync", window});
        return activeWindowName() != "Lumivid";
    }));

    QProcess second;
    startLumivid(second);
    ASSERT_TRUE(second.waitForFinished(60000)) << "the second start ends by itself";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return run("xdotool", {"getactivewindow"}) == window; }))
        << "the first instance's main window is in front again";
    EXPECT_TRUE(stillRunning(first_));
    EXPECT_EQ(run("xdotool", {"search", "--onlyvisible", "--name", "^Lumivid$"}).split('\n').size(), 1)
        << "still one main window";
}

TEST_F(LumividProcesses, ClosingTheMainWindowLeavesItRunningAndASecondStartReopensIt) {
    startLumivid(first_);
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == "Lumivid"; }));
    // Pressed again until the window goes: a window manager still settling the new window may
    // let the first press pass. This desktop shows no tray, so the first close says how the
    // window comes back: Return answers it with "Close Window" (a close asked meanwhile is
    // ignored while the question is up).
    ASSERT_TRUE(waitUntil([] {
        if (run("xdotool", {"search", "--onlyvisible", "--name", "^Lumivid$"}).isEmpty()) return true;
        run("xdotool", {"key", "--clearmodifiers", "alt+F4"});
        QTest::qWait(200);
        if (run("xdotool", {"search", "--onlyvisible", "--name", "^Lumivid$"}).isEmpty()) return true;
        run("xdotool", {"key", "--clearmodifiers", "Return"});
        return false;
    }));

    // A second start ends by itself only when a running Lumivid answers it: the first one is
    // still there after its last window closed.
    QProcess second;
    startLumivid(second);
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitCode(), 0) << "the first Lumivid answered";
    EXPECT_TRUE(stillRunning(first_)) << "closing the last window does not quit";
    EXPECT_TRUE(waitUntil([] { return activeWindowName() == "Lumivid"; })) << "a new main window";
}

TEST_F(LumividProcesses, CtrlQTypedIntoTheMainWindowQuits) {
    startLumivid(first_);
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == "Lumivid"; }));
    run("xdotool", {"key", "--clearmodifiers", "ctrl+q"});
    ASSERT_TRUE(first_.waitForFinished(60000)) << "Ctrl+Q ends Lumivid";
    EXPECT_EQ(first_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first_.exitCode(), 0);
}

// On a first run the welcome tour comes up inside the main window, centred on it, with no window
// of its own for the window manager to place.
TEST_F(LumividProcesses, TheFirstRunTourIsCentredOnTheMainWindow) {
    QSettings settings(home_ + "/config/Lumivid/Lumivid.conf", QSettings::IniFormat);
    settings.remove("welcomeDone");
    settings.sync();
    startLumivid(first_);
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == "Lumivid"; })) << "the main window came up";
    EXPECT_EQ(run("xdotool", {"search", "--onlyvisible", "--class", "lumivid"}).split('\n').size(), 1)
        << "the tour is no window of its own";

    std::optional<QRect> panel;
    QImage screen;
    ASSERT_TRUE(waitUntil([&] {
        screen = test::grabScreen();
        panel = panelOnScreen(screen, qRgb(0x15, 0x12, 0x1F));
        return panel && panel->width() > 400;
    })) << "no tour on the screen";
    screen.save(QStringLiteral(LUMIVID_SHOTS_DIR "/x11-first-run-tour.png"));
    const QRect window = activeWindowGeometry();
    ASSERT_FALSE(window.isEmpty());
    // The tour's pager is 580 by 486; its illustration fills the top, so the top edge is found
    // from the bottom edge.
    EXPECT_EQ(panel->width(), 580);
    panel->setTop(panel->bottom() - 486 + 1);
    const QPointF panelCentre = QRectF(*panel).center();
    const QPointF windowCentre = QRectF(window).center();
    EXPECT_LE(std::abs(panelCentre.x() - windowCentre.x()), 1.0) << panelCentre.x() << " vs " << windowCentre.x();
    EXPECT_LE(std::abs(panelCentre.y() - windowCentre.y()), 1.0) << panelCentre.y() << " vs " << windowCentre.y();
}

// The work area the window manager gives the desktop (_NET_WORKAREA, of its first workspace).
QRect workArea(X11Connection& x11) {
    const std::vector<uint32_t> area = x11.cardinals(x11.root(), "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    if (area.size() < 4) return {};
    return {int(area[0]), int(area[1]), int(area[2]), int(area[3])};
}

// A window on the screen: its inside as the server places it, and the borders and title bar the
// window manager says it draws around it (_NET_FRAME_EXTENTS).
struct Framed {
    QRect inside;
    QMargins extents;
    QRect frame() const { return inside.isEmpty() ? QRect() : inside.marginsAdded(extents); }
    bool operator==(const Framed&) const = default;
};

Framed frameOnScreen(X11Connection& x11, xcb_window_t window) {
    xcb_connection_t* c = x11.get();
    XcbReply<xcb_get_geometry_reply_t> size(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    XcbReply<xcb_translate_coordinates_reply_t> place(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, window, x11.root(), 0, 0), nullptr));
    const std::vector<uint32_t> extents = x11.cardinals(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
    if (!size || !place || extents.size() != 4) return {};
    return {QRect(place->dst_x, place->dst_y, size->width, size->height),
            QMargins(int(extents[0]), int(extents[2]), int(extents[1]), int(extents[3]))};
}

bool isMaximized(X11Connection& x11, xcb_window_t window) {
    const std::vector<uint32_t> states = x11.cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    const auto has = [&](const char* name) {
        return std::find(states.begin(), states.end(), x11.atom(name)) != states.end();
    };
    return has("_NET_WM_STATE_MAXIMIZED_VERT") && has("_NET_WM_STATE_MAXIMIZED_HORZ");
}

// Asks the window manager to maximize the window or to restore it, as its title bar's button does.
void setMaximized(X11Connection& x11, xcb_window_t window, bool maximized) {
    xcb_client_message_event_t ask{};
    ask.response_type = XCB_CLIENT_MESSAGE;
    ask.format = 32;
    ask.window = window;
    ask.type = x11.atom("_NET_WM_STATE");
    ask.data.data32[0] = maximized ? 1 : 0;  // add or remove
    ask.data.data32[1] = x11.atom("_NET_WM_STATE_MAXIMIZED_VERT");
    ask.data.data32[2] = x11.atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    ask.data.data32[3] = 1;  // asked by an application
    xcb_send_event(x11.get(), 0, x11.root(), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ask));
    xcb_flush(x11.get());
}

std::string text(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "×" +
           std::to_string(r.height());
}

// The main window opened, restored and maximized: its frame, title bar included, lies inside the
// work area each time, whatever the screen (ctest runs this on 1600 × 1000, 1280 × 800 and
// 1024 × 600 screens), with a panel along the bottom edge taking part of the screen.
TEST_F(LumividProcesses, TheWindowAndItsFrameFitTheWorkAreaOpenedRestoredAndMaximized) {
    auto opened = X11Connection::open();
    ASSERT_TRUE(opened.ok());
    X11Connection& x11 = **opened;
    const QSize screen(x11.screen()->width_in_pixels, x11.screen()->height_in_pixels);
    constexpr int panelHeight = 30;
    test::TestWindowOptions panelOptions;
    panelOptions.rect = QRect(0, screen.height() - panelHeight, screen.width(), panelHeight);
    panelOptions.solid = 0x303030;
    panelOptions.title = "Panel";
    panelOptions.type = "_NET_WM_WINDOW_TYPE_DOCK";
    test::TestWindow panel(panelOptions);
    ASSERT_TRUE(panel.waitMapped(false));
    const uint32_t strut[12] = {0, 0, 0, panelHeight, 0, 0, 0, 0, 0, 0, 0, uint32_t(screen.width() - 1)};
    xcb_change_property(x11.get(), XCB_PROP_MODE_REPLACE, panel.id(), x11.atom("_NET_WM_STRUT_PARTIAL"),
                        XCB_ATOM_CARDINAL, 32, 12, strut);
    xcb_change_property(x11.get(), XCB_PROP_MODE_REPLACE, panel.id(), x11.atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL,
                        32, 4, strut);
    xcb_flush(x11.get());
    const QRect area(0, 0, screen.width(), screen.height() - panelHeight);
    ASSERT_TRUE(waitUntil([&] { return workArea(x11) == area; })) << "work area " << text(workArea(x11));

    startLumivid(first_);
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == "Lumivid"; })) << "the main window came up";
    bool ok = false;
    const xcb_window_t window = run("xdotool", {"getactivewindow"}).toUInt(&ok);
    ASSERT_TRUE(ok);
    const std::string size = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    // The window opens maximized where its default size does not fit, else at that size.
    const struct {
        const char* what;
        std::optional<bool> ask;  // maximize, restore, or leave as opened
        std::optional<bool> maximized;
    } steps[] = {
        {"opened", std::nullopt, std::nullopt},
        {"restored", false, false},
        {"maximized", true, true},
        {"restored-again", false, false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.ask) setMaximized(x11, window, *step.ask);
        // The window manager changes the state first and the size after it: the window is read
        // once its state is the one asked for and it has held still for a few looks.
        Framed shown;
        int still = 0;
        const bool settled = waitUntil([&] {
            x11.discardEvents();
            const Framed now = frameOnScreen(x11, window);
            still = now == shown ? still + 1 : 0;
            shown = now;
            const bool state = !step.maximized || isMaximized(x11, window) == *step.maximized;
            if (!state || now.inside.isEmpty()) still = 0;
            QThread::msleep(50);
            return still >= 4;
        });
        ASSERT_TRUE(settled) << "the window never settled";
        const QRect frame = shown.frame();
        EXPECT_TRUE(area.contains(frame)) << "frame " << text(frame) << " in work area " << text(area)
                                          << ", maximized " << isMaximized(x11, window);
        if (step.maximized == std::optional<bool>(true)) {
            EXPECT_LE(area.width() - frame.width(), 2) << "a maximized window fills the work area";
            EXPECT_LE(area.height() - frame.height(), 2) << "a maximized window fills the work area";
        }
        // A window manager that draws a title bar: the test means something only with one.
        EXPECT_GT(shown.extents.top(), 0);
        test::grabScreen().save(QStringLiteral(LUMIVID_SHOTS_DIR "/x11-window-fit-%1-%2.png")
                                    .arg(QString::fromStdString(size), QString::fromLatin1(step.what)));
    }
}

// Whether the recording bar is on screen.
bool barShows() { return !run("xdotool", {"search", "--onlyvisible", "--name", "^Lumivid Recording Bar$"}).isEmpty(); }

TEST_F(LumividProcesses, CtrlAltRFromAnyProgramOpensAndClosesTheRecordingBar) {
    startLumivid(first_);
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == "Lumivid"; }));
    ASSERT_FALSE(barShows());
    // Idle → choosing (bar shown) → idle (bar hidden) → choosing → idle; nothing records.
    for (const bool shows : {true, false, true, false}) {
        run("xdotool", {"key", "--clearmodifiers", "ctrl+alt+r"});
        EXPECT_TRUE(waitUntil([shows] { return barShows() == shows; }))
            << "the bar should " << (shows ? "show" : "hide");
    }
    EXPECT_TRUE(stillRunning(first_));
}

// The box of the screen's pixels near `colour`; empty when there are none.
QRect areaOfColour(const QImage& screen, QColor colour) {
    QRect box;
    for (int y = 0; y < screen.height(); y += 2) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); x += 2) {
            const QRgb p = line[x];
            if (std::abs(qRed(p) - colour.red()) < 24 && std::abs(qGreen(p) - colour.green()) < 24 &&
                std::abs(qBlue(p) - colour.blue()) < 24) {
                box |= QRect(x, y, 2, 2);
            }
        }
    }
    return box;
}

// The editor's keys typed into the real window reach the reel: z zooms the shot under the
// playhead, s speeds it up, c cuts it and Ctrl+Z takes the cut back. The saved reel holds
// exactly that, and a headless render of it plays at the new speed.
TEST_F(LumividProcesses, KeysTypedIntoTheEditorAreSavedAndRendered) {
    // One recording of a single green colour: its pictures are easy to find on the screen.
    const QColor green(0x20, 0xE0, 0x40);
    const std::filesystem::path reel = dir_.path() / "library" / "Keys";
    std::filesystem::create_directories(reel);
    ASSERT_TRUE(test::runFfmpeg({"-f", "lavfi", "-i", "color=c=0x20E040:s=640x360:r=30:d=6", "-c:v", "libx264",
                                 "-pix_fmt", "yuv420p", (reel / "raw.mov").string()}));
    Project::Registration registration;
    registration.name = "Keys";
    const auto registered = Project::registerReel(reel, registration);
    ASSERT_TRUE(registered.ok()) << registered.error().message;
    const double duration = registered->info().duration;

    startLumivid(first_);
    ASSERT_TRUE(waitUntil([] { return activeWindowName() == "Lumivid"; }));
    // The reel's card shows a small picture of the recording; the editor's stage a large one.
    QRect card;
    ASSERT_TRUE(waitUntil([&] {
        card = areaOfColour(test::grabScreen(), green);
        return card.width() > 40;
    })) << "no card with the reel's picture";
    ASSERT_LT(card.width(), 500);
    run("xdotool", {"mousemove", "--sync", QString::number(card.center().x()), QString::number(card.center().y())});
    run("xdotool", {"click", "1"});
    QImage screen;
    ASSERT_TRUE(waitUntil([&] {
        screen = test::grabScreen();
        return areaOfColour(screen, green).width() > 500;
    })) << "the editor's preview never showed the reel";
    screen.save(QStringLiteral(LUMIVID_SHOTS_DIR "/x11-editor.png"));

    for (const char* key : {"z", "s", "c", "ctrl+z"}) {
        run("xdotool", {"key", "--clearmodifiers", key});
    }
    ProjectSettings expected;
    expected.zooms = {ZoomSegment{Uuid::random(), 0, duration, 2.0}};
    expected.speeds = {SpeedSegment{Uuid::random(), 0, duration, 2.0}};
    // Segment ids are made at random: only the settings' values are compared.
    const auto withExpectedIds = [&](ProjectSettings saved) {
        if (saved.zooms.size() == 1) saved.zooms[0].id = expected.zooms[0].id;
        if (saved.speeds.size() == 1) saved.speeds[0].id = expected.speeds[0].id;
        return saved;
    };
    ProjectSettings saved;
    const bool reached = waitUntil([&] {
        const auto loaded = Project::load(reel);
        if (!loaded.ok()) return false;
        saved = withExpectedIds(loaded->info().settings);
        return saved == expected;
    });
    ASSERT_TRUE(reached) << "saved: " << saved.zooms.size() << " zooms, " << saved.speeds.size() << " speeds, "
                         << saved.cuts.size() << " cuts";
    // Quitting saves whatever edit still waits for its save: the reel as Lumivid leaves it holds
    // the keys' edits and nothing else.
    first_.terminate();
    ASSERT_TRUE(first_.waitForFinished(60000));
    const auto settled = Project::load(reel);
    ASSERT_TRUE(settled.ok());
    EXPECT_EQ(withExpectedIds(settled->info().settings), expected);

    QProcess render;
    QProcessEnvironment environment = environment_;
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("LUMIVID_RENDER", QString::fromStdString(reel.string()));
    const QString movie = home_ + "/keys.mp4";
    environment.insert("LUMIVID_RENDER_OUT", movie);
    render.setProcessEnvironment(environment);
    render.start(QStringLiteral(LUMIVID_APP), {});
    ASSERT_TRUE(render.waitForFinished(600000));
    const QString said = QString::fromUtf8(render.readAllStandardOutput());
    ASSERT_EQ(render.exitCode(), 0) << said.toStdString() << render.readAllStandardError().toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("✓ rendered "))) << said.toStdString();
    const std::string length =
        test::runFfprobe({"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", movie.toStdString()});
    EXPECT_NEAR(std::stod(length), duration / 2, 0.1) << "the whole reel at twice its speed";
}

}  // namespace
}  // namespace lumivid
