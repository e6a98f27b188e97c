// Runs under Xvfb with openbox (see CMakeLists): the real application, its windows and focus.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include <QImage>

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
    // let the first press pass.
    ASSERT_TRUE(waitUntil([] {
        if (run("xdotool", {"search", "--onlyvisible", "--name", "^Lumivid$"}).isEmpty()) return true;
        run("xdotool", {"key", "--clearmodifiers", "alt+F4"});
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
