// The real application recording a Wayland desktop with nobody in front of it: sway on one
// headless output, the desktop's ScreenCast portal with its wlroots backend and PipeWire, and
// XWayland, where the application's own windows go. A painter client fills the screen with one
// colour after another and says when it changed; the movie must show those colours in that order.
// The recording is started and stopped with `lumivid --toggle-recording`, as a user who bound it
// to a key of the desktop does (a Wayland desktop hears no X11 key grab), and the recording bar
// takes its Return through XWayland.
//
// sway's portal draws the pointer into the picture and tells nothing about where it is: such a
// reel has no pointer positions and no clicks, and the pointer shows in the movie itself.
//
// The desktop shares its screen as it composes it, our own windows included: the recording bar,
// the countdown and the main window must be off the screen in every frame kept. They are the only
// dark things there (the painter's colours are bright or grey, sway's pointer is small).

#include <gtest/gtest.h>

#include <sys/prctl.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSize>

#include "core/media/movie_reader.h"
#include "core/model/recording_events.h"
#include "core/recording/recording_journal.h"
#include "e2e/common/app_home.h"
#include "e2e/common/reel_files.h"
#include "e2e/common/waiting.h"
#include "e2e/common/x11_windows.h"
#include "platform/common/host_clock.h"
#include "support/wayland_desk.h"

namespace lumivid::e2e {
namespace {

namespace fs = std::filesystem;
using test::ChooserAnswer;
using test::WaylandDesk;

constexpr int kPainterIntervalMs = 100;
constexpr int kCommandWaitMs = 120000;
// Our windows' grounds are near black: the main window's canvas (#0D0B14), the bar's pill
// (#14111D) and the countdown's disc (#0D0B14 at 88 % over the screen); no painter colour, nor
// sway's empty background (#404040), is as dark. A frame is looked at on a grid of points this far
// apart, and holds one of our windows where more points than sway's pointer could cover are dark.
constexpr int kOwnWindowGridStep = 20;
constexpr int kOwnWindowDarkest = 48;
constexpr int kOwnWindowDarkPoints = 10;
// How the application's log says when its windows left the recorded screen.
constexpr const char* kOwnWindowsLeftLog = "Lumivid's windows left the recorded screen at ";

// One change of the painter's picture, as it printed it.
struct Painted {
    int index = 0;
    uint32_t rgb = 0;
    double host = 0;  // CLOCK_MONOTONIC, the host clock
};

std::string hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06X", rgb & 0xFFFFFFu);
    return text;
}

// The painter's lines so far, "<index> <RRGGBB> <seconds>" each.
class PainterLog {
public:
    explicit PainterLog(QProcess& painter) : painter_(painter) {}

    const std::vector<Painted>& read() {
        painter_.waitForReadyRead(0);
        text_ += painter_.readAllStandardOutput().toStdString();
        std::istringstream lines(text_.substr(0, text_.rfind('\n') + 1));
        painted_.clear();
        for (std::string line; std::getline(lines, line);) {
            Painted change;
            char colour[16] = {};
            if (std::sscanf(line.c_str(), "%d %15s %lf", &change.index, colour, &change.host) != 3) continue;
            change.rgb = static_cast<uint32_t>(std::stoul(colour, nullptr, 16));
            painted_.push_back(change);
        }
        return painted_;
    }

private:
    QProcess& painter_;
    std::string text_;
    std::vector<Painted> painted_;
};

uint32_t rgbAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }

int channelDistance(uint32_t a, uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16})
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    return most;
}

// The painter's colour this pixel shows after the movie's compression, if any.
std::optional<uint32_t> paintedColour(uint32_t rgb, const std::set<uint32_t>& palette) {
    for (const uint32_t colour : palette)
        if (channelDistance(rgb, colour) <= 40) return colour;
    return std::nullopt;
}

// Where the pointer was put during a recording, on the output's pixels.
struct PointerMove {
    int x = 0;
    int y = 0;
    double movieSeconds = 0;  // when, on the movie's clock
};

// What the frames of a movie show.
struct MovieLook {
    std::string error;
    int frames = 0;
    int width = 0;
    int height = 0;
    double firstSeconds = 0;
    double lastSeconds = 0;
    double frameSeconds = 0;
    // The painter's colours that covered most of the frames, one entry a change.
    std::vector<uint32_t> shown;
    // Colours that covered most of a frame and are none of the painter's, with their frames.
    std::map<uint32_t, int> foreign;
    int framesAfterMove = 0;
    int framesWithPointer = 0;
    // Frames that hold a window of ours: each with its time and where its dark points lie.
    std::vector<std::string> ownWindowFrames;

    double seconds() const { return frames == 0 ? 0 : lastSeconds - firstSeconds + frameSeconds; }
    std::string describe() const {
        std::ostringstream out;
        out << frames << " frames of " << width << "x" << height << " over " << seconds() << " s; painter colours";
        for (const uint32_t colour : shown) out << ' ' << hex(colour);
        if (shown.empty()) out << " none";
        out << "; other colours covering a frame:";
        for (const auto& [colour, count] : foreign) out << ' ' << hex(colour) << " (" << count << " frames)";
        if (foreign.empty()) out << " none";
        for (const std::string& frame : ownWindowFrames) out << "; " << frame;
        if (framesAfterMove > 0)
            out << "; the pointer drawn in " << framesWithPointer << " of " << framesAfterMove
                << " frames after it moved";
        return out.str();
    }
};

// Where a frame shows one of our windows, described for the failure's message; empty where it
// shows none. Only the part `within` is looked at: the stream of a display other than the one
// listed is fitted into the movie, with black bars beside it.
std::string ownWindowIn(const QImage& image, double time, const QRect& within) {
    int dark = 0;
    QRect where;
    for (int y = within.top() + kOwnWindowGridStep / 2; y <= within.bottom(); y += kOwnWindowGridStep)
        for (int x = within.left() + kOwnWindowGridStep / 2; x <= within.right(); x += kOwnWindowGridStep) {
            const QRgb pixel = image.pixel(x, y);
            if (std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) >= kOwnWindowDarkest) continue;
            ++dark;
            where |= QRect(x, y, 1, 1);
        }
    if (dark <= kOwnWindowDarkPoints) return {};
    std::ostringstream out;
    out << "a window of ours at " << time << " s: " << dark << " dark points within " << where.x() << ","
        << where.y() << " " << where.width() << "x" << where.height();
    return out.str();
}

// Decodes the movie with the application's own reader. A frame's colour is the one most of a
// grid of points shows, so the recording bar and the pointer do not change it; the pointer is
// looked for in a small box below its tip, against a box beside it.
MovieLook lookAt(const fs::path& movie, const std::set<uint32_t>& palette, int deskWidth, int deskHeight,
                 const std::optional<PointerMove>& move, const std::optional<QSize>& streamSize = std::nullopt) {
    MovieLook look;
    auto reader = MovieReader::open(movie);
    if (!reader) {
        look.error = reader.error().describe();
        return look;
    }
    look.frameSeconds = reader->frameDurationSeconds();
    for (;;) {
        auto next = reader->nextFrame();
        if (!next) {
            look.error = next.error().describe();
            break;
        }
        if (!*next) break;
        const QImage& image = (*next)->image;
        const double time = (*next)->timeSeconds;
        if (look.frames++ == 0) look.firstSeconds = time;
        look.lastSeconds = time;
        look.width = image.width();
        look.height = image.height();
        // Where the stream lies in the movie: fitted, keeping its proportions, in the middle.
        QRect picture = image.rect();
        if (streamSize && !streamSize->isEmpty()) {
            const QSize fitted = streamSize->scaled(image.size(), Qt::KeepAspectRatio);
            picture = QRect(QPoint((image.width() - fitted.width()) / 2, (image.height() - fitted.height()) / 2), fitted)
                          .adjusted(2, 2, -2, -2);
        }
        if (std::string ours = ownWindowIn(image, time - look.firstSeconds, picture); !ours.empty())
            look.ownWindowFrames.push_back(std::move(ours));

        std::map<uint32_t, int> votes;
        for (int gy = 1; gy < 8; ++gy)
            for (int gx = 1; gx < 10; ++gx) {
                const uint32_t rgb = rgbAt(image, image.width() * gx / 10, image.height() * gy / 8);
                ++votes[paintedColour(rgb, palette).value_or(rgb & 0xF0F0F0u)];
            }
        const uint32_t main =
            std::max_element(votes.begin(), votes.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
        if (palette.count(main)) {
            if (look.shown.empty() || look.shown.back() != main) look.shown.push_back(main);
        } else {
            ++look.foreign[main];
        }

        if (move && time - look.firstSeconds > move->movieSeconds + 0.3 && palette.count(main)) {
            ++look.framesAfterMove;
            const double sx = static_cast<double>(image.width()) / deskWidth;
            const double sy = static_cast<double>(image.height()) / deskHeight;
            const auto boxDiffers = [&](int left) {
                for (int dy = 2; dy <= 12; ++dy)
                    for (int dx = 0; dx <= 6; ++dx) {
                        const int px = static_cast<int>((left + dx) * sx);
                        const int py = static_cast<int>((move->y + dy) * sy);
                        if (px < image.width() && py < image.height() &&
                            channelDistance(rgbAt(image, px, py), main) > 80)
                            return true;
                    }
                return false;
            };
            if (boxDiffers(move->x) && !boxDiffers(move->x + 40)) ++look.framesWithPointer;
        }
    }
    return look;
}

// Whether `shown` follows the painter's order: each colour is one the painter showed after the
// one before it.
bool inPaintedOrder(const std::vector<uint32_t>& shown, const std::vector<Painted>& painted) {
    std::size_t at = 0;
    for (const uint32_t colour : shown) {
        while (at < painted.size() && painted[at].rgb != colour) ++at;
        if (at == painted.size()) return false;
        ++at;
    }
    return true;
}

// What `lumivid --toggle-recording` did, and when on the host clock.
struct ToggleOutcome {
    bool endedByItself = false;
    int exitCode = -1;
    std::string output;
    double sentHost = 0;
    double answeredHost = 0;
};

// The window sway shows with this title (its node in sway's tree), anywhere in `node`. Through
// XWayland a window's name may end in the application's (" — Lumivid").
std::optional<QJsonObject> swayWindow(const QJsonObject& node, const QString& title) {
    const QString name = node.value("name").toString();
    if ((name == title || name.startsWith(title + QStringLiteral(" — "))) && node.contains("window_rect")) return node;
    for (const char* children : {"nodes", "floating_nodes"})
        for (const QJsonValue& child : node.value(children).toArray())
            if (auto found = swayWindow(child.toObject(), title)) return found;
    return std::nullopt;
}

// The titles sway shows for the main window and the recording bar, and its criteria for them.
const QString kMainWindowName = QStringLiteral("Lumivid");
const QString kRecordingBarName = QStringLiteral("Lumivid Recording Bar");
const QString kMainWindowCriteria = QStringLiteral("[title=\"^Lumivid( — .*)?$\"]");
const QString kRecordingBarCriteria = QStringLiteral("[title=\"^Lumivid Recording Bar\"]");

// A recording of the display through the real application on a headless Wayland desk, with the
// painter covering the screen. The application runs with the desk's environment and a home of
// its own, and lets Qt choose its platform, as it would on a user's desktop.
class WaylandRecording : public ::testing::Test {
protected:
    void SetUp() override {
        LUMIVID_SKIP_WITHOUT_WAYLAND_DESK();
        if (WaylandDesk::painterProgram().isEmpty()) GTEST_SKIP() << "built without the Wayland client library";
        desk_ = std::make_unique<WaylandDesk>(deskOptions());
        ASSERT_TRUE(desk_->ready()) << desk_->error().toStdString();
        if (desk_->x11Display().isEmpty()) GTEST_SKIP() << "no XWayland, where the application's windows go";
        QProcess& painter =
            desk_->startClient(WaylandDesk::painterProgram(), {"--interval-ms", QString::number(kPainterIntervalMs)});
        painter_ = std::make_unique<PainterLog>(painter);
        ASSERT_TRUE(desk_->waitForWindow("lumivid-wayland-painter")) << desk_->clientLog(1).toStdString();
    }

    virtual test::WaylandDeskOptions deskOptions() const { return {}; }

    void TearDown() override {
        if (!app_ || app_->state() == QProcess::NotRunning) return;
        app_->terminate();
        if (!app_->waitForFinished(kCommandWaitMs)) {
            app_->kill();
            app_->waitForFinished(10000);
        }
    }

    QProcessEnvironment appEnvironment() const {
        QProcessEnvironment environment = home_.environment(desk_->environment());
        // The application chooses, as on a user's desktop: its windows on XWayland.
        environment.remove("QT_QPA_PLATFORM");
        return environment;
    }

    // Where the test leaves the main window once Lumivid has started.
    enum class MainWindow { putAway, besideThePainter };

    // Starts Lumivid and waits for its launch task (the instance socket is served once the library
    // has been read). The main window is put away, so the painter covers the screen, unless it is
    // to stay on the screen beside the painter.
    void startApp(MainWindow mainWindow = MainWindow::putAway) {
        app_ = std::make_unique<QProcess>();
        // Ends with the test, even one that crashes.
        app_->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
        home_.start(*app_, appEnvironment(), LUMIVID_APP);
        ASSERT_TRUE(waitUntil([&] { return log().find("The library lists") != std::string::npos || !running(); }) &&
                    running())
            << "the application did not start\n"
            << log();
        ASSERT_TRUE(waitUntil([&] { return !windowsNamed(kMainWindowTitle, desk_->x11Display()).isEmpty(); }))
            << "no main window on XWayland's display " << desk_->x11Display().toStdString() << "\n"
            << log();
        if (mainWindow == MainWindow::besideThePainter) return;
        // Sway may know the window a moment after XWayland lists it: asked again until it does.
        QString refused;
        ASSERT_TRUE(waitUntil([&] {
            const auto hidden = desk_->sway(QString("[title=\"%1\"] move scratchpad").arg(kMainWindowTitle));
            refused = hidden.output;
            return hidden.ok;
        })) << refused.toStdString();
    }

    ToggleOutcome toggle() const {
        QProcess command;
        command.setProcessEnvironment(appEnvironment());
        command.setProcessChannelMode(QProcess::MergedChannels);
        ToggleOutcome outcome;
        outcome.sentHost = hostTimeNow();
        command.start(LUMIVID_APP, {"--toggle-recording"});
        if (!command.waitForFinished(kCommandWaitMs)) {
            command.kill();
            command.waitForFinished();
            return outcome;
        }
        outcome.answeredHost = hostTimeNow();
        outcome.endedByItself = command.exitStatus() == QProcess::NormalExit;
        outcome.exitCode = command.exitCode();
        outcome.output = command.readAll().toStdString();
        return outcome;
    }

    // The recorder asked for screen access and was refused: its probe found none.
    bool refusedAccess() const {
        return log().find("without screen access: the permission sheet shows") != std::string::npos;
    }

    bool barShows() const { return !windowsNamed(kRecordingBarTitle, desk_->x11Display()).isEmpty(); }
    bool mainWindowShows() const { return !windowsNamed(kMainWindowTitle, desk_->x11Display()).isEmpty(); }

    // When the application last said its windows had left the recorded screen, on the host clock.
    std::optional<double> ownWindowsLeft() const {
        const std::string text = log();
        const std::size_t at = text.rfind(kOwnWindowsLeftLog);
        if (at == std::string::npos) return std::nullopt;
        return std::stod(text.substr(at + std::strlen(kOwnWindowsLeftLog)));
    }

    // While a display records, none of our windows is on the screen, and the first frame kept
    // comes after they left it.
    void expectOwnWindowsAway(double firstFrame) const {
        EXPECT_FALSE(barShows()) << "the recording bar is on the recorded screen";
        EXPECT_FALSE(mainWindowShows()) << "the main window is on the recorded screen";
        const std::optional<double> left = ownWindowsLeft();
        ASSERT_TRUE(left) << "the application never said its windows left the screen\n" << log();
        EXPECT_GE(firstFrame, *left) << "a frame from before the countdown and the bar were hidden";
    }

    // `lumivid --toggle-recording` opens the bar (`barShown` runs then); Return on it starts the
    // recording. The host time of its first frame.
    std::optional<double> record(const std::function<void()>& barShown = {}) {
        std::optional<double> first;
        const auto recording = [&] { return (first = firstFrame(home_.library())).has_value(); };
        if (!pressRecord(recording, barShown)) return std::nullopt;
        if (!first && !waitUntil(recording, std::chrono::seconds(30)))
            ADD_FAILURE() << "no recording began after Return on the bar (no first frame in a reel's journal)\n"
                          << log();
        return first;
    }

    // `lumivid --toggle-recording` opens the bar, and Return on it is pressed until `started`
    // (or the bar is gone). False when the bar never showed.
    bool pressRecord(const std::function<bool()>& started, const std::function<void()>& barShown = {}) {
        const ToggleOutcome opened = toggle();
        EXPECT_EQ(opened.exitCode, 0) << opened.output;
        if (!waitUntil([&] { return barShows() || refusedAccess(); }) || !barShows()) {
            ADD_FAILURE() << "the recording bar did not show on XWayland after lumivid --toggle-recording"
                          << (refusedAccess() ? ": the application found no screen access on this desktop and "
                                                "showed its permission sheet instead"
                                              : "")
                          << "\n"
                          << log();
            return false;
        }
        if (barShown) barShown();
        // The bar takes Return once it has its sources; the desktop gives it the keyboard.
        for (int attempt = 0; attempt < 10 && !started(); ++attempt) {
            const QStringList bar = windowsNamed(kRecordingBarTitle, desk_->x11Display());
            if (bar.isEmpty()) break;
            desk_->sway(kRecordingBarCriteria + " focus");
            xdotool({"windowactivate", "--sync", bar.front()}, desk_->x11Display());
            xdotool({"key", "--clearmodifiers", "Return"}, desk_->x11Display());
            waitUntil(started, std::chrono::seconds(5));
        }
        return true;
    }

    // The recording has become a reel the library lists: its project file is written, its
    // journal is gone, and the library says so.
    bool listed(std::size_t reels) const {
        const auto folders = reelFolders(home_.library());
        const std::string count = reels == 1 ? "1 reel" : std::to_string(reels) + " reels";
        return folders.size() == reels &&
               std::all_of(folders.begin(), folders.end(),
                           [](const fs::path& reel) {
                               return fs::exists(reel / "project.json") && !fs::exists(RecordingJournal::pathIn(reel));
                           }) &&
               log().find("The library lists " + count) != std::string::npos;
    }

    // The reel folder made last.
    fs::path newestReel() const {
        auto folders = reelFolders(home_.library());
        std::sort(folders.begin(), folders.end());
        return folders.empty() ? fs::path() : folders.back();
    }

    std::set<uint32_t> palette() {
        std::set<uint32_t> colours;
        for (const Painted& change : painter_->read()) colours.insert(change.rgb);
        return colours;
    }

    // The painter's changes from `from` to `to` on the host clock, and those of the second
    // before: a change reaches the screen cast a few frames after the painter printed it, and the
    // first frame's host time is when the recorder had it.
    std::vector<Painted> paintedBetween(double from, double to) {
        from -= 1.0;
        std::vector<Painted> changes;
        const auto& all = painter_->read();
        for (std::size_t k = 0; k < all.size(); ++k) {
            // The colour showing at `from` counts too.
            const bool showing = all[k].host <= from && (k + 1 == all.size() || all[k + 1].host > from);
            if (showing || (all[k].host > from && all[k].host <= to)) changes.push_back(all[k]);
        }
        return changes;
    }

    // Ends the application and starts it again, the desktop's restore token forgotten, so the
    // next recording asks the chooser again.
    void restartApp() {
        TearDown();
        QSettings settings(QString::fromStdString((home_.home() / "config/Lumivid/Lumivid.conf").string()),
                           QSettings::IniFormat);
        settings.remove("screenCastRestoreToken");
        settings.sync();
        startApp();
    }

    // Our window of this title in sway's tree now.
    std::optional<QJsonObject> swayWindowNamed(const QString& title) const {
        return swayWindow(QJsonDocument::fromJson(desk_->swayQuery("get_tree")).object(), title);
    }

    bool running() const { return app_ && app_->state() != QProcess::NotRunning; }
    std::string log() const { return home_.lastLog(); }
    std::string portalLogs() const {
        return "--- xdg-desktop-portal-wlr ---\n" + desk_->log("xdg-desktop-portal-wlr", 15).toStdString() +
               "\n--- xdg-desktop-portal ---\n" + desk_->log("xdg-desktop-portal", 15).toStdString();
    }

    std::unique_ptr<WaylandDesk> desk_;
    std::unique_ptr<PainterLog> painter_;
    AppHome home_;
    // Declared after the desk: ended before it.
    std::unique_ptr<QProcess> app_;
};

std::string describe(const std::vector<Painted>& painted) {
    std::ostringstream out;
    for (const Painted& change : painted) out << ' ' << hex(change.rgb);
    return out.str();
}

TEST_F(WaylandRecording, RecordsTheDisplayThroughThePortal) {
    // The main window stays beside the painter: the recording must not show it.
    ASSERT_NO_FATAL_FAILURE(startApp(MainWindow::besideThePainter));
    const std::optional<double> first = record();
    ASSERT_TRUE(first);
    expectOwnWindowsAway(*first);

    // Half-way, the pointer moves to a place away from the bar, which the desktop draws.
    sleepUntil(*first + 1.5);
    const PointerMove move{200, 150, hostTimeNow() - *first};
    const auto moved = desk_->sway(QString("seat - cursor set %1 %2").arg(move.x).arg(move.y));
    ASSERT_TRUE(moved.ok) << moved.output.toStdString();

    sleepUntil(*first + 3.0);
    const ToggleOutcome stopped = toggle();
    EXPECT_EQ(stopped.exitCode, 0) << stopped.output;
    ASSERT_TRUE(waitUntil([&] { return listed(1); })) << "the stopped recording is not a reel the library lists\n"
                                                    << log();
    EXPECT_NE(log().find("the recorder was recording, is finishing"), std::string::npos) << log();
    // Back once the recording ended: the reel opens in it.
    EXPECT_TRUE(waitUntil([&] { return mainWindowShows(); })) << "the main window did not come back\n" << log();

    const fs::path reel = newestReel();
    const std::vector<Painted> painted = paintedBetween(*first, stopped.answeredHost);
    const MovieLook look = lookAt(reel / "raw.mov", palette(), desk_->width(), desk_->height(), move);
    SCOPED_TRACE("raw.mov: " + look.describe() + "\nthe painter showed:" + describe(painted) + "\n" + log() + "\n" +
                 portalLogs());
    ASSERT_TRUE(look.error.empty()) << look.error;

    // The movie plays, no longer than from the first frame to the stop that the command asked
    // for (a frame's length of rounding aside). How close it comes to that is a time on a busy
    // machine, which no test asserts.
    EXPECT_GT(look.seconds(), 0.0);
    EXPECT_LE(look.seconds(), stopped.answeredHost - *first + 0.3);
    EXPECT_EQ(look.width, desk_->width());
    EXPECT_EQ(look.height, desk_->height());
    // The screen as the desktop composes it: the painter's colours, in its order, and none of
    // our windows.
    EXPECT_TRUE(look.foreign.empty()) << "frames covered by colours the painter never showed";
    EXPECT_TRUE(look.ownWindowFrames.empty()) << "frames holding the bar, the countdown or the main window";
    EXPECT_GE(std::set<uint32_t>(look.shown.begin(), look.shown.end()).size(), 5u);
    EXPECT_TRUE(inPaintedOrder(look.shown, painted)) << "the painter's colours out of its order";
    // The desktop drew the pointer where it was put.
    EXPECT_GT(look.framesAfterMove, 0);
    EXPECT_GT(look.framesWithPointer, 0) << "no pointer drawn near " << move.x << "," << move.y;

    // The portal tells no pointer positions: the reel has none, nor clicks.
    const auto events = RecordingEvents::decodeFile(readAll(reel / "events.json"));
    ASSERT_TRUE(events) << events.error().describe();
    EXPECT_EQ(events->cursor.size(), 0u) << "pointer positions in events.json";
    EXPECT_EQ(events->clicks.size(), 0u) << "clicks in events.json";
}

TEST_F(WaylandRecording, EndsWhenTheDesktopStopsSharing) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    const std::optional<double> first = record();
    ASSERT_TRUE(first);
    expectOwnWindowsAway(*first);

    sleepUntil(*first + 1.0);
    const int ended = desk_->endScreenCasts();
    const double endedBy = hostTimeNow() - *first;  // no frame is newer
    EXPECT_GE(ended, 1) << "the desktop had no screen cast to end\n" << portalLogs();
    // The recording ends by itself and is kept.
    const bool kept = waitUntil([&] { return listed(1); });
    ASSERT_TRUE(kept) << "the recording went on after the desktop stopped sharing the screen (ended " << ended
                      << " casts)\n"
                      << log() << "\n"
                      << portalLogs();
    const MovieLook look = lookAt(newestReel() / "raw.mov", palette(), desk_->width(), desk_->height(), std::nullopt);
    EXPECT_TRUE(look.error.empty()) << look.error;
    // The movie plays up to the end of the sharing at the latest (a frame's length of rounding
    // aside); how close it comes to it is a time on a busy machine, which no test asserts.
    EXPECT_GT(look.seconds(), 0.0) << look.describe();
    EXPECT_LE(look.seconds(), endedBy + 0.3) << look.describe();
    EXPECT_TRUE(look.ownWindowFrames.empty()) << look.describe();

    // Still running, and ready for the next recording.
    ASSERT_TRUE(running()) << log();
    const ToggleOutcome opened = toggle();
    EXPECT_EQ(opened.exitCode, 0) << opened.output;
    EXPECT_TRUE(waitUntil([&] { return barShows(); })) << "no recording bar after the shared screen ended\n" << log();
}

TEST_F(WaylandRecording, RecordsAgainWithoutTheChooser) {
    ASSERT_NO_FATAL_FAILURE(startApp());
    for (int take = 1; take <= 2; ++take) {
        SCOPED_TRACE("recording " + std::to_string(take));
        // The second start has the restore token of the first: a chooser that would refuse is
        // never asked.
        if (take == 2) desk_->answerChooser(ChooserAnswer::Close);
        const std::optional<double> first = record();
        ASSERT_TRUE(first) << portalLogs();
        // The second time the main window is back on the screen, where the first reel opened.
        expectOwnWindowsAway(*first);
        sleepUntil(*first + 1.5);
        const ToggleOutcome stopped = toggle();
        EXPECT_EQ(stopped.exitCode, 0) << stopped.output;
        ASSERT_TRUE(waitUntil([&] { return listed(static_cast<std::size_t>(take)); })) << log();

        const std::vector<Painted> painted = paintedBetween(*first, stopped.answeredHost);
        const MovieLook look =
            lookAt(newestReel() / "raw.mov", palette(), desk_->width(), desk_->height(), std::nullopt);
        EXPECT_TRUE(look.error.empty()) << look.error;
        EXPECT_GE(look.shown.size(), 3u) << look.describe() << "\nthe painter showed:" << describe(painted) << "\n"
                                         << portalLogs();
        EXPECT_TRUE(inPaintedOrder(look.shown, painted)) << look.describe();
        EXPECT_TRUE(look.ownWindowFrames.empty()) << look.describe();
    }
}

// The wlroots backend as Debian 12 packages it (0.7) casts nothing on a desktop drawn without a
// graphics processor: it answers Start with a failure, waiting for a DMA-BUF format the compositor
// never offers. The user is told which portal did not start the stream and what to do, on the
// main window, which the recording had put away.
class WaylandRecordingOnTheStockBackend : public WaylandRecording {
protected:
    test::WaylandDeskOptions deskOptions() const override {
        test::WaylandDeskOptions options;
        options.backendPreload = false;
        return options;
    }
};

TEST_F(WaylandRecordingOnTheStockBackend, SaysWhichPortalDidNotStartTheStream) {
    ASSERT_NO_FATAL_FAILURE(startApp(MainWindow::besideThePainter));
    const std::string refused = "Recording couldn’t start: ";
    const auto told = [&] { return log().find(refused) != std::string::npos; };
    ASSERT_TRUE(pressRecord(told));
    ASSERT_TRUE(waitUntil(told)) << "no recording, and nothing said\n" << log() << "\n" << portalLogs();
    const std::string text = log();
    const std::string said = text.substr(text.find(refused));
    EXPECT_NE(said.find("The desktop’s screen-sharing portal (xdg-desktop-portal-wlr) did not start the stream."),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("DMA-BUF"), std::string::npos) << said;
    EXPECT_TRUE(waitUntil([&] { return mainWindowShows(); })) << "the main window did not come back to say it\n"
                                                            << log();
    EXPECT_TRUE(reelFolders(home_.library()).empty()) << "a reel left of a recording that never began";
}

// The main window in full screen: the bar opens where it can be seen, the main window out of full
// screen while it is open, and back in full screen once the recording is over.
TEST_F(WaylandRecording, TheBarShowsOverAFullScreenMainWindow) {
    ASSERT_NO_FATAL_FAILURE(startApp(MainWindow::besideThePainter));
    const auto fullScreen = [&] {
        const std::optional<QJsonObject> main = swayWindowNamed(kMainWindowName);
        return main && main->value("fullscreen_mode").toInt() == 1 && main->value("visible").toBool();
    };
    const test::SwayAnswer wentFullScreen = desk_->sway(kMainWindowCriteria + " fullscreen enable");
    ASSERT_TRUE(wentFullScreen.ok) << wentFullScreen.output.toStdString();
    ASSERT_TRUE(waitUntil(fullScreen)) << "the main window did not go full screen\n"
                                       << desk_->swayQuery("get_tree").toStdString();

    bool barSeen = false;
    std::optional<QJsonObject> mainWhileChoosing;
    const std::optional<double> first = record([&] {
        barSeen = waitUntil([&] {
            const std::optional<QJsonObject> bar = swayWindowNamed(kRecordingBarName);
            return bar && bar->value("visible").toBool();
        });
        mainWhileChoosing = swayWindowNamed(kMainWindowName);
    });
    ASSERT_TRUE(first);
    EXPECT_TRUE(barSeen) << "the bar opened out of sight, beneath the full-screen main window";
    ASSERT_TRUE(mainWhileChoosing);
    EXPECT_EQ(mainWhileChoosing->value("fullscreen_mode").toInt(), 0) << "the main window stayed in full screen";
    expectOwnWindowsAway(*first);

    sleepUntil(*first + 1.5);
    const ToggleOutcome stopped = toggle();
    EXPECT_EQ(stopped.exitCode, 0) << stopped.output;
    ASSERT_TRUE(waitUntil([&] { return listed(1); })) << log();
    EXPECT_TRUE(waitUntil(fullScreen)) << "the main window did not come back in full screen\n" << log();
    const MovieLook look = lookAt(newestReel() / "raw.mov", palette(), desk_->width(), desk_->height(), std::nullopt);
    EXPECT_TRUE(look.error.empty()) << look.error;
    EXPECT_TRUE(look.ownWindowFrames.empty()) << look.describe();
}

// Two outputs, the second beside the first and of another size. The wlroots portal says (0, 0) for
// either: the recording finds which one it shares by its size, and the bar steps aside from it,
// wherever the layout puts it; on the output not recorded it stays.
class WaylandRecordingOnTwoOutputs : public WaylandRecording {
protected:
    test::WaylandDeskOptions deskOptions() const override {
        test::WaylandDeskOptions options;
        options.second = kSecondOutput;
        return options;
    }
    static constexpr QSize kSecondOutput{1024, 600};
};

TEST_F(WaylandRecordingOnTwoOutputs, NoBarInAnyFrameOfEitherOutputsRecording) {
    // The movie has the size of the display listed first, which the bar had chosen; the stream
    // of the other output is fitted into it.
    const struct {
        const char* what;
        ChooserAnswer answer;
        QSize shared;
        bool painted;  // the output with the painter (the first) is recorded
        bool barStays;
    } rows[] = {
        {"the second output, the bar on it", ChooserAnswer::ShareTheSecondDisplay, kSecondOutput, false, false},
        {"the first output, the bar on the second", ChooserAnswer::ShareTheDisplay, QSize(1280, 720), true, true},
    };
    std::size_t reels = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        if (reels == 0) {
            ASSERT_NO_FATAL_FAILURE(startApp());
        } else {
            ASSERT_NO_FATAL_FAILURE(restartApp());
        }
        desk_->answerChooser(row.answer);
        // The bar goes to the second output before Record, as a user drags it there.
        const auto barOnSecond = [&] {
            const std::optional<QJsonObject> bar = swayWindowNamed(kRecordingBarName);
            return bar && bar->value("rect").toObject().value("x").toInt() >= desk_->width();
        };
        bool moved = false;
        const std::optional<double> first = record([&] {
            const auto sent = desk_->sway(kRecordingBarCriteria + " move container to output HEADLESS-2");
            EXPECT_TRUE(sent.ok) << sent.output.toStdString();
            moved = waitUntil(barOnSecond);
        });
        ASSERT_TRUE(first) << portalLogs();
        ASSERT_TRUE(moved) << "the bar did not go to the second output\n" << desk_->swayQuery("get_tree").toStdString();
        EXPECT_EQ(barShows(), row.barStays) << log();
        EXPECT_FALSE(mainWindowShows());
        sleepUntil(*first + 2.0);
        const ToggleOutcome stopped = toggle();
        EXPECT_EQ(stopped.exitCode, 0) << stopped.output;
        ASSERT_TRUE(waitUntil([&] { return listed(reels + 1); })) << log();
        ++reels;

        const MovieLook look = lookAt(newestReel() / "raw.mov", palette(), desk_->width(), desk_->height(),
                                      std::nullopt, row.shared);
        SCOPED_TRACE("raw.mov: " + look.describe() + "\n" + log() + "\n" + portalLogs());
        ASSERT_TRUE(look.error.empty()) << look.error;
        EXPECT_EQ(QSize(look.width, look.height), QSize(desk_->width(), desk_->height()));
        EXPECT_GT(look.frames, 10);
        // The output chosen in the desktop's dialog: the painter's colours, or sway's empty grey.
        EXPECT_EQ(look.shown.size() >= 3, row.painted) << "another output recorded";
        EXPECT_TRUE(look.ownWindowFrames.empty()) << "frames holding the bar or another window of ours";
    }
}

}  // namespace
}  // namespace lumivid::e2e
