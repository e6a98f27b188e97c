#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <string>
#include <vector>

#include "app/demo/engine_film_output.h"
#include "core/common/json_helpers.h"
#include "core/model/project_info.h"
#include "core/model/recording_events.h"
#include "pivora/demo_anchors.h"
#include "pivora/demo_recorder.h"
#include "tests/support/media_tools.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace pivora {
namespace {

using lumivid::test::TempDir;
using lumivid::test::waitUntil;

// A clock that moves only when the recorder sleeps on it, so timings are exact and instant.
struct ManualClock {
    double now = 100.0;
    std::vector<double> sleeps;
    double overrun = 0;  // how much longer than asked every sleep lasts, as on a busy machine
};

DemoRecorder::Surroundings manualSurroundings(ManualClock& clock, QList<QWidget*> windows = {}) {
    DemoRecorder::Surroundings surroundings;
    surroundings.windows = [windows] { return windows; };
    surroundings.screenScale = [](const QRectF&) { return std::optional<double>(1.0); };
    surroundings.now = [&clock] { return clock.now; };
    surroundings.sleep = [&clock](double seconds) {
        clock.sleeps.push_back(seconds);
        clock.now += seconds + clock.overrun;
    };
    return surroundings;
}

std::unique_ptr<DemoRecorder> makeRecorder(const TempDir& dir, const QRectF& region,
                                           DemoRecorder::Surroundings surroundings) {
    auto made = DemoRecorder::create(dir.path() / "reel", region, 30, {QColor(242, 242, 242), QColor(224, 224, 224)},
                                     lumivid::engineFilmOutput(), std::move(surroundings));
    EXPECT_TRUE(made.ok()) << (made.ok() ? QString() : made.error().describe()).toStdString();
    return made.ok() ? std::move(*made) : nullptr;
}

std::unique_ptr<QWidget> solidWindow(const QRect& geometry, const QColor& colour) {
    auto window = std::make_unique<QWidget>();
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colour);
    window->setPalette(palette);
    window->setGeometry(geometry);
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

// Counts the paintings of one widget, watched from outside.
class PaintsSeen : public QObject {
public:
    explicit PaintsSeen(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// Lets `window` paint what changed since it last painted, as the event loop does between two
// frames of the film: the film shows a window as it last painted itself.
void paintChanges(QWidget* window) {
    PaintsSeen seen(window);
    window->update();
    EXPECT_TRUE(waitUntil([&] { return seen.paints > 0; })) << "the window never painted";
}

// A window that counts its paintings.
class FilmTestCountedPaints : public QWidget {
public:
    int paints = 0;
    QColor colour{20, 40, 200};

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), colour);
    }
};

// A part that enters as the application's faces do: its own picture, faded and scaled about its
// centre, drawn through a graphics effect.
class FilmTestScaleFade : public QGraphicsEffect {
public:
    FilmTestScaleFade(double opacity, double scale) : opacity_(opacity), scale_(scale) {}

protected:
    void draw(QPainter* painter) override {
        QPoint offset;
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        const QPointF centre = QPointF(offset) + QRectF(picture.rect()).center();
        painter->save();
        painter->setOpacity(painter->opacity() * opacity_);
        painter->translate(centre);
        painter->scale(scale_, scale_);
        painter->translate(-centre);
        painter->drawPixmap(offset, picture);
        painter->restore();
    }

private:
    double opacity_;
    double scale_;
};

QWidget* filmTestPart(QWidget* parent, const QRect& geometry, std::optional<QColor> colour) {
    auto* part = new QWidget(parent);
    if (colour) {
        part->setAutoFillBackground(true);
        QPalette palette = part->palette();
        palette.setColor(QPalette::Window, *colour);
        part->setPalette(palette);
    }
    part->setGeometry(geometry);
    part->show();
    return part;
}

// A control that paints itself in one colour, as the faces' labels and buttons paint themselves.
class FilmTestControl : public QWidget {
public:
    FilmTestControl(QWidget* parent, const QColor& colour) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// A face on a sheet's panel: a part of its own at (20, 30), 100 × 50, whose controls cover it.
QWidget* filmTestFace(QWidget* panel, const QColor& controls) {
    QWidget* face = filmTestPart(panel, {20, 30, 100, 50}, std::nullopt);
    auto* control = new FilmTestControl(face, controls);
    control->setGeometry(0, 0, 100, 50);
    control->show();
    return face;
}

struct MovieSizeCase {
    const char* what;
    QRectF region;
    std::optional<double> screenScale;
    QSize expected;
};

TEST(DemoRecorderSizeTest, MovieIsNeverWiderThan2560AndBothSidesEven) {
    const std::vector<MovieSizeCase> cases = {
        {"a scale-2 screen is capped at 2560", {0, 0, 1600, 1000}, 2.0, {2560, 1600}},
        {"a scale-1 screen films point for pixel", {0, 0, 1600, 1000}, 1.0, {1600, 1000}},
        {"no screen counts as scale 2", {0, 0, 400, 300}, std::nullopt, {800, 600}},
        {"a region wider than 2560 shrinks", {0, 0, 3000, 1000}, 2.0, {2560, 854}},
        {"odd sides round to the nearest even", {0, 0, 801, 601}, 1.0, {802, 602}},
        {"a fractional region is made whole first", {0.5, 0.5, 100, 50}, 1.0, {102, 52}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DemoRecorder::movieSize(c.region, c.screenScale), c.expected) << c.what;
    }
}

TEST(DemoRecorderScriptTest, CaptionsOfAFifthOfASecondOrLessAreDropped) {
    TempDir dir;
    ManualClock clock;
    auto recorder = makeRecorder(dir, {0, 0, 200, 100}, manualSurroundings(clock));
    ASSERT_TRUE(recorder);
    recorder->start();
    recorder->caption(QStringLiteral("brief"));
    recorder->wait(0.15);
    recorder->caption(QStringLiteral("kept"));
    recorder->wait(0.25);
    recorder->caption(QStringLiteral("just under a fifth"));
    recorder->wait(0.19);
    recorder->clearCaption();

    ASSERT_EQ(recorder->captions().size(), 1u);
    EXPECT_EQ(recorder->captions()[0].text, QStringLiteral("kept"));
    EXPECT_NEAR(recorder->captions()[0].start, 0.15, 1e-9);
    EXPECT_NEAR(recorder->captions()[0].end, 0.4, 1e-9);
}

TEST(DemoRecorderScriptTest, MoveEasesInAndOutAndEndsOnItsTarget) {
    TempDir dir;
    ManualClock clock;
    const QRectF region(100, 100, 400, 200);
    auto recorder = makeRecorder(dir, region, manualSurroundings(clock));
    ASSERT_TRUE(recorder);
    recorder->start();
    const QPointF from = recorder->cursor();
    const QPointF target(500, 100);  // the region's top-right corner
    recorder->glide(target, 0.5);

    const auto& log = recorder->cursorLog();
    ASSERT_EQ(log.size(), 1u + 15u);  // the row of start(), then one a frame interval
    EXPECT_EQ(recorder->cursor(), target);
    EXPECT_DOUBLE_EQ(log.back()[1], 1.0);
    EXPECT_DOUBLE_EQ(log.back()[2], 0.0);
    // Slow at both ends, fastest in the middle.
    const auto x = [&](std::size_t i) { return log[i][1]; };
    EXPECT_LT(x(2) - x(1), x(8) - x(7));
    EXPECT_LT(x(15) - x(14), x(8) - x(7));
    for (std::size_t i = 2; i < log.size(); ++i) EXPECT_GE(x(i), x(i - 1));
    EXPECT_NEAR(clock.now - 100.0, 0.5, 1e-9);
    EXPECT_EQ((from.x() - region.left()) / region.width(), log.front()[1]);
}

TEST(DemoRecorderScriptTest, AMoveShorterThanAFrameJumpsInOneStepAndSleepsItsLength) {
    TempDir dir;
    ManualClock clock;
    auto recorder = makeRecorder(dir, {0, 0, 200, 100}, manualSurroundings(clock));
    ASSERT_TRUE(recorder);
    recorder->start();
    recorder->glide({-20, -10}, 0.02);
    ASSERT_EQ(recorder->cursorLog().size(), 2u);
    // Above and left of the region: below zero, not clamped.
    EXPECT_DOUBLE_EQ(recorder->cursorLog().back()[1], -0.1);
    EXPECT_DOUBLE_EQ(recorder->cursorLog().back()[2], -0.1);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_NEAR(clock.sleeps.front(), 0.02, 1e-9);
}

TEST(DemoRecorderScriptTest, AMoveOnABusyMachineKeepsItsLength) {
    TempDir dir;
    ManualClock clock;
    clock.overrun = 0.02;  // more than half of every 1/30 s step
    auto recorder = makeRecorder(dir, {0, 0, 200, 100}, manualSurroundings(clock));
    ASSERT_TRUE(recorder);
    recorder->start();
    recorder->glide({200, 100}, 0.7);

    EXPECT_EQ(recorder->cursor(), QPointF(200, 100));
    // Late steps wait less, so the glide ends within one sleep's overrun of its length, where
    // sleeping a step's length each time would have made it 1.12 s.
    EXPECT_LE(clock.now - 100.0, 0.7 + clock.overrun + 1e-9);
    EXPECT_GE(clock.now - 100.0, 0.7 - 1e-9);
}

TEST(DemoRecorderScriptTest, AMissingAnchorIsSaidAndItsClickStillLogged) {
    TempDir dir;
    ManualClock clock;
    auto recorder = makeRecorder(dir, {0, 0, 200, 100}, manualSurroundings(clock));
    ASSERT_TRUE(recorder);
    recorder->start();
    const QPointF before = recorder->cursor();
    testing::internal::CaptureStdout();
    recorder->click(QStringLiteral("nowhere-to-be-seen"), 0.7);
    const std::string said = testing::internal::GetCapturedStdout();

    EXPECT_EQ(said, "demo: no anchor nowhere-to-be-seen\n");
    EXPECT_EQ(recorder->cursor(), before);
    ASSERT_EQ(recorder->clicks().size(), 1u);
    EXPECT_DOUBLE_EQ(recorder->clicks()[0][1], 0.5);
    EXPECT_EQ(clock.sleeps, (std::vector<double>{0.12, 0.18}));
}

TEST(DemoRecorderScriptTest, TypingFeedsGrowingPrefixesAndPausesLongerAfterASpace) {
    TempDir dir;
    ManualClock clock;
    auto recorder = makeRecorder(dir, {0, 0, 200, 100}, manualSurroundings(clock));
    ASSERT_TRUE(recorder);
    QStringList fed;
    recorder->type(QStringLiteral("a b"), [&fed](const QString& text) { fed.append(text); }, 0.1);
    EXPECT_EQ(fed, (QStringList{QStringLiteral("a"), QStringLiteral("a "), QStringLiteral("a b")}));
    ASSERT_EQ(clock.sleeps.size(), 3u);
    EXPECT_DOUBLE_EQ(clock.sleeps[0], 0.1);
    EXPECT_DOUBLE_EQ(clock.sleeps[1], 0.16);
    EXPECT_DOUBLE_EQ(clock.sleeps[2], 0.1);
}

TEST(DemoRecorderFilmTest, NoWindowInTheRegionFilmsNothingAndFinishingSaysSo) {
    TempDir dir;
    ManualClock clock;
    auto window = solidWindow({0, 0, 120, 80}, Qt::red);
    auto recorder = makeRecorder(dir, {1000, 1000, 200, 100}, manualSurroundings(clock, {window.get()}));
    ASSERT_TRUE(recorder);
    recorder->start();
    recorder->wait(0.5);
    const auto finished = recorder->finish(QStringLiteral("Nothing"));

    ASSERT_FALSE(finished.ok());
    EXPECT_EQ(finished.error().message,
              QStringLiteral("No frames were captured (0 failed). Is the window on screen inside the region?"));
    EXPECT_FALSE(std::filesystem::exists(dir / "reel" / "events.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "reel" / "raw.mov"));
}

TEST(DemoRecorderFilmTest, WindowsLieAtTheirPlacesOverTheBackdrop) {
    TempDir dir;
    ManualClock clock;
    auto window = solidWindow({150, 120, 100, 60}, QColor(20, 40, 200));
    auto recorder = makeRecorder(dir, {100, 100, 200, 100}, manualSurroundings(clock, {window.get()}));
    ASSERT_TRUE(recorder);
    const auto frame = recorder->compose();
    ASSERT_TRUE(frame);
    ASSERT_EQ(frame->size(), QSize(200, 100));
    EXPECT_EQ(frame->pixelColor(100, 50), QColor(20, 40, 200));
    EXPECT_EQ(frame->pixelColor(49, 50).red(), frame->pixelColor(49, 50).blue());  // grey backdrop
    // The gradient runs from its first colour at the top to its last at the bottom.
    EXPECT_GT(frame->pixelColor(10, 1).red(), frame->pixelColor(10, 98).red());
}

// A face that fades in (an opacity effect) lies where the window shows it, and each frame shows
// the window as it is then, not as the frame before did.
TEST(DemoRecorderFilmTest, EachFrameShowsTheWindowAsItIsNowWithItsFadingParts) {
    TempDir dir;
    ManualClock clock;
    auto window = solidWindow({150, 120, 100, 60}, QColor(20, 40, 200));
    auto* face = new QWidget(window.get());
    face->setAutoFillBackground(true);
    QPalette palette = face->palette();
    palette.setColor(QPalette::Window, QColor(250, 200, 0));
    face->setPalette(palette);
    face->setGeometry(60, 30, 30, 20);
    auto* fade = new QGraphicsOpacityEffect(face);
    fade->setOpacity(0.5);  // half way in
    face->setGraphicsEffect(fade);
    face->show();
    paintChanges(window.get());
    auto recorder = makeRecorder(dir, {100, 100, 200, 100}, manualSurroundings(clock, {window.get()}));
    ASSERT_TRUE(recorder);

    const auto first = recorder->compose();
    ASSERT_TRUE(first);
    const QColor halfWay = first->pixelColor(50 + 70, 20 + 40);  // the face over the window, half seen
    EXPECT_NEAR(halfWay.red(), (250 + 20) / 2, 2);
    EXPECT_NEAR(halfWay.green(), (200 + 40) / 2, 2);
    EXPECT_NEAR(halfWay.blue(), (0 + 200) / 2, 2);
    EXPECT_EQ(first->pixelColor(50 + 20, 20 + 20), QColor(20, 40, 200));

    palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0, 160, 60));
    window->setPalette(palette);
    paintChanges(window.get());
    const auto second = recorder->compose();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->pixelColor(50 + 20, 20 + 20), QColor(0, 160, 60));
    EXPECT_EQ(first->pixelColor(50 + 20, 20 + 20), QColor(20, 40, 200)) << "a frame already made stays as it was";
}

// A frame costs a window no painting: the film takes the pixels it last painted, so filming a
// large window on a busy processor leaves the processor to the window itself. What the window
// paints on its own afterwards is in the next frame.
TEST(DemoRecorderFilmTest, FramesTakeWhatTheWindowLastPaintedWithoutRepaintingIt) {
    TempDir dir;
    ManualClock clock;
    FilmTestCountedPaints window;
    window.setGeometry(150, 120, 100, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(waitUntil([&] { return window.paints > 0; }));
    auto recorder = makeRecorder(dir, {100, 100, 200, 100}, manualSurroundings(clock, {&window}));
    ASSERT_TRUE(recorder);

    const int paintsBefore = window.paints;
    for (int i = 0; i < 3; ++i) {
        const auto frame = recorder->compose();
        ASSERT_TRUE(frame);
        EXPECT_EQ(frame->pixelColor(100, 50), QColor(20, 40, 200));
    }
    EXPECT_EQ(window.paints, paintsBefore) << "filming repainted the window";

    window.colour = QColor(0, 160, 60);
    window.update();
    ASSERT_TRUE(waitUntil([&] { return window.paints > paintsBefore; }));
    const auto after = recorder->compose();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->pixelColor(100, 50), QColor(0, 160, 60));
}

// A sheet over the window: a layer as large as the window, a panel in it, and on the panel the
// parts that fade in and out as the sheet changes face.
struct EffectPartCase {
    const char* what;
    // Builds the faces on the panel and says where, in the window, the fading part's middle is
    // and which colour it has there.
    std::function<std::pair<QPoint, QColor>(QWidget* panel)> faces;
};

TEST(DemoRecorderFilmTest, PartsDrawnThroughAnEffectLieWhereTheWindowShowsThem) {
    const QColor window(20, 40, 200);
    const QColor panel(30, 30, 40);
    const QPoint panelAt(60, 40);
    const std::vector<EffectPartCase> cases = {
        {"a face growing in as it fades in",
         [&](QWidget* on) {
             QWidget* face = filmTestFace(on, QColor(250, 200, 0));
             face->setGraphicsEffect(new FilmTestScaleFade(0.5, 0.9));
             const QColor mixed((250 + 30) / 2, (200 + 30) / 2, (0 + 40) / 2);
             return std::make_pair(panelAt + QPoint(70, 55), mixed);
         }},
        {"a face cross-fading with the picture of the one that leaves",
         [&](QWidget* on) {
             QPixmap leavingPicture(100, 50);
             leavingPicture.fill(QColor(0, 200, 0));
             auto* leaving = new QLabel(on);
             leaving->setPixmap(leavingPicture);
             leaving->setGeometry(20, 30, 100, 50);
             leaving->setGraphicsEffect(new FilmTestScaleFade(0.5, 1.0));
             leaving->show();
             QWidget* entering = filmTestFace(on, QColor(250, 0, 0));
             entering->setGraphicsEffect(new FilmTestScaleFade(0.5, 0.98));
             // Half the leaving picture over the panel, then half the entering face over that.
             const QColor under((0 + 30) / 2, (200 + 30) / 2, (0 + 40) / 2);
             const QColor mixed((250 + under.red()) / 2, (0 + under.green()) / 2, (0 + under.blue()) / 2);
             return std::make_pair(panelAt + QPoint(70, 55), mixed);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ManualClock clock;
        auto shown = solidWindow({150, 120, 300, 200}, window);
        QWidget* layer = filmTestPart(shown.get(), {0, 0, 300, 200}, std::nullopt);
        QWidget* on = filmTestPart(layer, QRect(panelAt, QSize(180, 120)), panel);
        const auto [middle, colour] = c.faces(on);
        paintChanges(shown.get());
        auto recorder = makeRecorder(dir, {150, 120, 300, 200}, manualSurroundings(clock, {shown.get()}));
        ASSERT_TRUE(recorder);

        const auto frame = recorder->compose();
        ASSERT_TRUE(frame);
        // The window's own snapshot, as the toolkit takes it for the screen.
        const QImage grabbed = shown->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage filmedWhole = frame->convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(filmedWhole.size(), grabbed.size());
        int differing = 0;
        for (int y = 0; y < grabbed.height(); ++y) {
            for (int x = 0; x < grabbed.width(); ++x) {
                const QRgb a = filmedWhole.pixel(x, y);
                const QRgb b = grabbed.pixel(x, y);
                if (std::abs(qRed(a) - qRed(b)) > 1 || std::abs(qGreen(a) - qGreen(b)) > 1 ||
                    std::abs(qBlue(a) - qBlue(b)) > 1) {
                    ++differing;
                }
            }
        }
        EXPECT_EQ(differing, 0) << "pixels of the frame unlike the window's own picture";
        const QColor filmed = filmedWhole.pixelColor(middle);
        EXPECT_NEAR(filmed.red(), colour.red(), 3);
        EXPECT_NEAR(filmed.green(), colour.green(), 3);
        EXPECT_NEAR(filmed.blue(), colour.blue(), 3);
    }
}

TEST(DemoRecorderFilmTest, ARegionOfAnotherShapeKeepsItsAspect) {
    TempDir dir;
    ManualClock clock;
    // A square window filling a square region, filmed into a 2:1 movie: it stays square, centred.
    auto window = solidWindow({300, 300, 100, 100}, QColor(200, 30, 30));
    auto recorder = makeRecorder(dir, {0, 0, 200, 100}, manualSurroundings(clock, {window.get()}));
    ASSERT_TRUE(recorder);
    recorder->setRegion({300, 300, 100, 100});
    const auto frame = recorder->compose();
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->pixelColor(100, 50), QColor(200, 30, 30));
    EXPECT_EQ(frame->pixelColor(52, 50), QColor(200, 30, 30));
    EXPECT_NE(frame->pixelColor(45, 50), QColor(200, 30, 30));
    EXPECT_NE(frame->pixelColor(155, 50), QColor(200, 30, 30));
}

// A window whose every picture is new noise: more than any bit rate can hold, so the encoder
// spends all it is allowed.
class FilmTestNoise : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QImage noise(size(), QImage::Format_RGB32);
        for (int y = 0; y < noise.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x) row[x] = 0xff000000u | (random_() & 0xffffffu);
        }
        QPainter(this).drawImage(0, 0, noise);
        update();  // and again as soon as it may, as a playing movie does
    }

private:
    std::minstd_rand random_{7};
};

struct FilmBitRateCase {
    const char* what;
    bool noisy;
    // The film's bit rate as a share of width x height x 8 bits a second, the rate it is coded at.
    double atLeast;
    double atMost;
};

// The film is coded at width x height x 8 bits a second on average: a window that needs more
// gets that much (a short film runs somewhat over while the encoder finds its measure), a still
// one needs and takes less, however sharp.
TEST(DemoRecorderFilmTest, TheFilmIsCodedAtItsBitRate) {
    const FilmBitRateCase cases[] = {
        {"new noise every frame", true, 0.6, 2.5},
        {"one still colour", false, 0.0, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        std::unique_ptr<QWidget> window;
        if (c.noisy) {
            window = std::make_unique<FilmTestNoise>();
            window->setGeometry(0, 0, 160, 120);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        } else {
            window = solidWindow({0, 0, 160, 120}, QColor(30, 160, 90));
        }
        DemoRecorder::Surroundings surroundings;
        surroundings.windows = [w = window.get()] { return QList<QWidget*>{w}; };
        surroundings.screenScale = [](const QRectF&) { return std::optional<double>(1.0); };
        auto recorder = makeRecorder(dir, {0, 0, 160, 120}, std::move(surroundings));
        ASSERT_TRUE(recorder);
        recorder->start();
        recorder->wait(2.0);
        const auto finished = recorder->finish(QStringLiteral("Film"));
        ASSERT_TRUE(finished.ok()) << finished.error().describe().toStdString();

        const double intended = 160.0 * 120.0 * 8.0;
        const std::string measured = lumivid::test::runFfprobe(
            {"-v", "error", "-select_streams", "v:0", "-show_entries", "format=bit_rate", "-of", "csv=p=0",
             (dir.path() / "reel" / "raw.mov").string()});
        const double share = std::stod(measured) / intended;
        EXPECT_GE(share, c.atLeast) << measured;
        EXPECT_LE(share, c.atMost) << measured;
    }
}

TEST(DemoRecorderFilmTest, FinishWritesAReelTheLibraryReads) {
    TempDir dir;
    auto window = solidWindow({0, 0, 160, 120}, QColor(30, 160, 90));
    DemoRecorder::Surroundings surroundings;
    surroundings.windows = [w = window.get()] { return QList<QWidget*>{w}; };
    auto recorder = makeRecorder(dir, {0, 0, 160, 120}, std::move(surroundings));
    ASSERT_TRUE(recorder);
    recorder->start();
    recorder->caption(QStringLiteral("First"));
    recorder->clickAt({40, 30}, 0.3);
    recorder->caption(QStringLiteral("Second “quoted”"));
    recorder->wait(0.4);
    const auto finished = recorder->finish(QStringLiteral("Film"));
    ASSERT_TRUE(finished.ok()) << finished.error().describe().toStdString();
    EXPECT_GT(recorder->framesWritten(), 10);

    const auto reel = dir / "reel";
    const auto video = lumivid::test::probeStream(reel / "raw.mov", "v:0");
    EXPECT_EQ(video.at("codec_name"), "h264");
    EXPECT_EQ(video.at("width"), std::to_string(recorder->pixelSize().width()));
    EXPECT_EQ(video.at("height"), std::to_string(recorder->pixelSize().height()));

    const std::string eventText = lumivid::test::readFile(reel / "events.json");
    const auto events = lumivid::RecordingEvents::decodeFile(eventText);
    ASSERT_TRUE(events.ok());
    const auto indented = lumivid::writeJson(nlohmann::json::parse(eventText), lumivid::JsonLayout::pretty);
    ASSERT_TRUE(indented.ok());
    EXPECT_EQ(eventText, *indented) << "events.json is written indented";
    ASSERT_EQ(events->clicks.size(), 1u);
    EXPECT_DOUBLE_EQ(events->clicks[0][1], 0.25);
    EXPECT_DOUBLE_EQ(events->clicks[0][2], 0.25);

    const auto captions = nlohmann::json::parse(lumivid::test::readFile(reel / "captions.json"));
    ASSERT_EQ(captions.size(), 2u);
    EXPECT_EQ(captions[0]["text"], "First");
    EXPECT_EQ(captions[1]["text"], "Second “quoted”");
    EXPECT_LT(captions[0]["end"].get<double>(), captions[1]["end"].get<double>());

    const auto project = lumivid::ProjectInfo::decodeFile(lumivid::test::readFile(reel / "project.json"));
    ASSERT_TRUE(project.ok());
    EXPECT_EQ(project->name, "Film");
    EXPECT_EQ(project->width, recorder->pixelSize().width());
    EXPECT_DOUBLE_EQ(project->duration, events->duration);
    EXPECT_EQ(project->settings, lumivid::ProjectSettings{});
}

}  // namespace
}  // namespace pivora
