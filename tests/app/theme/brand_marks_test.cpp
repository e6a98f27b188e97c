#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QLineF>
#include <QPainter>

#include <gtest/gtest.h>

#include "app/theme/film_band.h"
#include "app/theme/ink.h"
#include "app/theme/reel_mark.h"
#include "app/theme/tally_light.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::over;
using test::withAlpha;

class TallyLightTest : public ::testing::Test {
protected:
    void TearDown() override { qunsetenv("LUMIVID_REDUCED_MOTION"); }

    TallyLight* place(bool on) {
        auto* light = new TallyLight(12, stage.window());
        light->setOn(on);
        light->move(100, 100);
        light->resize(light->sizeHint());
        return light;
    }

    test::Stage stage;
};

TEST_F(TallyLightTest, LitLightBreathesOnlyWhenMotionIsWelcome) {
    const struct {
        const char* name;
        const char* reduce;
        bool switchedOnLater;
        bool breathes;
    } cases[] = {
        {"lit when it comes on screen", "0", false, true},
        {"switched on while on screen", "0", true, true},
        {"lit, less motion", "1", false, false},
        {"switched on, less motion", "1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qputenv("LUMIVID_REDUCED_MOTION", c.reduce);
        TallyLight* light = place(!c.switchedOnLater);
        stage.show();
        if (c.switchedOnLater) {
            stage.advance(500);
            light->setOn(true);
        }
        EXPECT_EQ(light->isBreathing(), c.breathes);
        const struct {
            int atMs;
            double glow;
            double light;
        } moments[] = {{0, 0.25, 1.0}, {900, 0.9, 0.72}, {1800, 0.25, 1.0}};
        std::int64_t elapsed = 0;
        for (const auto& m : moments) {
            stage.advance(m.atMs - elapsed);
            elapsed = m.atMs;
            EXPECT_NEAR(light->glowOpacity(), c.breathes ? m.glow : 0.25, 1e-3) << m.atMs << " ms";
            EXPECT_NEAR(light->lightOpacity(), c.breathes ? m.light : 1.0, 1e-3) << m.atMs << " ms";
        }
        delete light;
    }
}

TEST_F(TallyLightTest, DarkLightIsAFaintDotWithoutGlow) {
    TallyLight* light = place(false);
    stage.show();
    stage.advance(900);
    EXPECT_FALSE(light->isBreathing());
    EXPECT_EQ(light->glowOpacity(), 0.0);
    const QColor bg = test::Stage::background();
    EXPECT_COLOR_NEAR(stage.pixel(light, {6, 6}), over(withAlpha(Qt::white, 0.18), bg), 2);
    EXPECT_COLOR_NEAR(stage.pixel(light, {6, -4}), bg, 1) << "nothing beyond the dot";
}

TEST_F(TallyLightTest, LitLightGlowsBeyondItsSquareWithoutTakingRoom) {
    qputenv("LUMIVID_REDUCED_MOTION", "1");
    TallyLight* light = place(true);
    stage.show();
    EXPECT_EQ(light->sizeHint(), QSize(12, 12));
    EXPECT_COLOR_NEAR(stage.pixel(light, {6, 6}), Ink::tally(), 2);
    const QColor halo = stage.pixel(light, {6, -3});
    const QColor bg = test::Stage::background();
    EXPECT_GT(halo.red(), bg.red() + 10) << "the glow shows above the dot";
    EXPECT_LT(halo.red(), Ink::tally().red());
}

// A chip that paints its own ground: filled where it stands, yet not opaque to the toolkit, which
// would otherwise leave the ground under it unpainted in a picture of a face faded through an
// effect.
class GlowTestChip final : public QWidget {
public:
    GlowTestChip(QColor colour, QWidget* parent) : QWidget(parent), colour_(colour) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

// A lit light on a tight chip of a face: its glow reaches beyond the chip, and it fades, hides and
// stacks with the face, never over a face laid above it (as a sheet is over the window).
TEST_F(TallyLightTest, GlowGoesWithItsFace) {
    qputenv("LUMIVID_REDUCED_MOTION", "1");
    enum class Change { none, fade, hide, coverAbove, coverThenRaiseFace };
    const struct {
        const char* name;
        Change change;
        double faceOpacity;  // of the face, or below 0: none asked for
        bool glowShows;      // how much of the glow: the face's opacity, else none
    } cases[] = {
        {"on its face", Change::none, -1, true},
        {"face half faded", Change::fade, 0.5, true},
        {"face faded out", Change::fade, 0.0, false},
        {"face hidden", Change::hide, -1, false},
        {"another face laid over it", Change::coverAbove, -1, false},
        {"its face raised over the other", Change::coverThenRaiseFace, -1, true},
    };
    const QColor bg = test::Stage::background();
    const QColor chipColour(48, 48, 52);
    const QColor coverColour(20, 60, 120);
    // The glow's full strength just outside the chip, without any face effect.
    int fullHalo = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* face = new QWidget(stage.window());
        face->setGeometry(40, 40, 200, 120);
        auto* chip = new GlowTestChip(chipColour, face);
        chip->setGeometry(20, 20, 16, 16);
        auto* light = new TallyLight(12, chip);
        light->setGeometry(2, 2, 12, 12);
        light->setOn(true);
        QWidget* cover = nullptr;
        if (c.change == Change::coverAbove || c.change == Change::coverThenRaiseFace) {
            // Made before anything is on screen, as the welcome tour is before the library shows.
            cover = new QWidget(stage.window());
            cover->setGeometry(0, 0, 300, 200);
            cover->setAutoFillBackground(true);
            QPalette palette = cover->palette();
            palette.setColor(QPalette::Window, coverColour);
            cover->setPalette(palette);
        }
        stage.show();
        if (c.change == Change::fade) {
            auto* effect = new QGraphicsOpacityEffect(face);
            effect->setOpacity(c.faceOpacity);
            face->setGraphicsEffect(effect);
        }
        if (c.change == Change::hide) face->hide();
        if (c.change == Change::coverThenRaiseFace) face->raise();
        QApplication::processEvents();
        const QImage shot = stage.grab();
        QDir().mkpath(QStringLiteral(LUMIVID_UI_SHOTS_DIR));
        shot.copy(30, 30, 80, 80).scaled(320, 320).save(QStringLiteral(LUMIVID_UI_SHOTS_DIR "/tally-glow-") +
                                                         QString::fromLatin1(c.name).replace(' ', '-') + ".png");
        const QPoint centre = light->mapTo(stage.window(), QPoint(6, 6));
        const QColor halo = shot.pixelColor(centre + QPoint(0, -11));  // above the chip
        const QColor dot = shot.pixelColor(centre);
        const QColor under = cover != nullptr && c.change == Change::coverAbove ? coverColour : bg;
        if (c.change == Change::none) {
            fullHalo = halo.red() - bg.red();
            EXPECT_GT(fullHalo, 10) << "the glow reaches beyond its tight chip";
            EXPECT_COLOR_NEAR(dot, Ink::tally(), 2);
        } else if (!c.glowShows) {
            EXPECT_COLOR_NEAR(halo, under, 1) << "nothing of the glow";
            EXPECT_COLOR_NEAR(dot, under, 1) << "nothing of the light";
        } else {
            const double strength = c.faceOpacity >= 0 ? c.faceOpacity : 1.0;
            EXPECT_NEAR(halo.red() - bg.red(), strength * fullHalo, 2) << "the glow at its face's opacity";
            // The dot's red over its green, which a dark ground under it barely moves.
            EXPECT_NEAR(dot.red() - dot.green(), strength * (Ink::tally().red() - Ink::tally().green()), 6)
                << "the dot at its face's opacity";
        }
        delete cover;
        delete face;
    }
}

TEST(FilmBandTest, HolesStartHalfAPitchInAndStopAtTheEdge) {
    const struct {
        const char* name;
        double width;
        double pitch;
        double holeWidth;
        std::vector<double> lefts;
    } cases[] = {
        {"five in a hundred", 100, 20, 8, {6, 26, 46, 66, 86}},
        {"a last hole cut by the edge", 90, 20, 8, {6, 26, 46, 66, 86}},
        {"just too narrow for one", 6, 20, 8, {}},
        {"room for exactly one", 6.5, 20, 8, {6}},
        {"no pitch", 100, 0, 8, {}},
        {"negative pitch", 100, -20, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FilmBand::Holes holes;
        holes.pitch = c.pitch;
        holes.holeWidth = c.holeWidth;
        const std::vector<qreal> lefts = FilmBand::holeLefts(c.width, holes);
        ASSERT_EQ(lefts.size(), c.lefts.size());
        for (std::size_t i = 0; i < lefts.size(); ++i) {
            EXPECT_DOUBLE_EQ(lefts[i], c.lefts[i]);
        }
    }
}

TEST(FilmBandTest, DrawsFilmWithFaintHolesInBothRows) {
    const FilmBand::Holes holes{8, 5, 20, 12};
    for (const double pitch : {20.0, 0.0, -4.0}) {
        SCOPED_TRACE(pitch);
        FilmBand::Holes withPitch = holes;
        withPitch.pitch = pitch;
        QImage image(100, 60, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        QPainter painter(&image);
        FilmBand::paint(painter, QSizeF(100, 60), withPitch);
        painter.end();
        const QColor hole = pitch > 0 ? over(withAlpha(Qt::white, FilmBand::holeOpacity), Ink::film()) : Ink::film();
        // Hole centres: x = 6 + 4, rows centred in the 12-point edges at y = 6 and 54.
        EXPECT_COLOR_NEAR(image.pixelColor(10, 6), hole, 2);
        EXPECT_COLOR_NEAR(image.pixelColor(10, 54), hole, 2);
        EXPECT_COLOR_NEAR(image.pixelColor(20, 6), Ink::film(), 1) << "between holes";
        EXPECT_COLOR_NEAR(image.pixelColor(50, 30), Ink::film(), 1) << "the picture area";
    }
}

// At every size the screen and the dot stay on the tile, the dot sits over the screen's upper
// right corner and the lines stay thick enough to see; a large mark is a small one scaled up.
TEST(ReelMarkTest, MeasuresKeepTheMarkTogetherAtEverySize) {
    for (const double size : {10.0, 16.0, 24.0, 40.0, 64.0, 128.0, 512.0}) {
        SCOPED_TRACE(size);
        const ReelMark::Geometry g = ReelMark::geometry(size);
        EXPECT_GT(g.tileRadius, 0.0);
        EXPECT_LT(g.tileRadius, size / 2) << "a rounded tile, not a disc";
        EXPECT_LT(g.screen.width(), size);
        EXPECT_LT(g.screen.height(), size);
        EXPECT_GT(g.screen.width(), g.screen.height()) << "a landscape screen";
        const double dotReach = g.dotDiameter / 2 + g.dotRing;
        EXPECT_LE(g.dotOffset.x() + dotReach, size / 2) << "the dot stays on the tile";
        EXPECT_LE(g.dotOffset.y() + dotReach, size / 2);
        const QPointF corner(g.screen.width() / 2, g.screen.height() / 2);
        EXPECT_LE(QLineF(g.dotOffset, corner).length(), dotReach) << "over the screen's upper right corner";
        EXPECT_GE(g.screenLine, 1.0) << "a line a small mark still shows";
        EXPECT_GE(g.dotRing, 0.75);
        EXPECT_LT(2 * g.screenLine, g.screen.height()) << "the screen's inside still shows";
    }
    const ReelMark::Geometry small = ReelMark::geometry(40);
    const ReelMark::Geometry large = ReelMark::geometry(160);
    EXPECT_NEAR(large.tileRadius, 4 * small.tileRadius, 1e-9);
    EXPECT_NEAR(large.screen.width(), 4 * small.screen.width(), 1e-9);
    EXPECT_NEAR(large.screen.height(), 4 * small.screen.height(), 1e-9);
    EXPECT_NEAR(large.screenRadius, 4 * small.screenRadius, 1e-9);
    EXPECT_NEAR(large.screenLine, 4 * small.screenLine, 1e-9);
    EXPECT_NEAR(large.dotDiameter, 4 * small.dotDiameter, 1e-9);
    EXPECT_NEAR(large.dotRing, 4 * small.dotRing, 1e-9);
    EXPECT_NEAR(QLineF(large.dotOffset, 4 * small.dotOffset).length(), 0.0, 1e-9);
}

TEST(ReelMarkTest, DrawsTileScreenAndDot) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Ink::panel());
    QPainter painter(&image);
    ReelMark::paint(painter, QRectF(0, 0, 40, 40));
    painter.end();
    // The dot's centre sits 10.4 right of and 8 above the centre.
    EXPECT_COLOR_NEAR(image.pixelColor(30, 12), Ink::tally(), 12);
    // Inside the screen outline the tile's gradient shows; on the outline, near-white.
    const QColor inside = image.pixelColor(20, 20);
    EXPECT_GT(inside.blue(), inside.red());
    // The screen is 16.8 high about the centre with a 2.8 line inside: its lower edge covers
    // y 25.6 to 28.4.
    EXPECT_GT(image.pixelColor(20, 27).lightness(), 200) << "the screen's lower edge";
    EXPECT_COLOR_NEAR(image.pixelColor(0, 0), Ink::panel(), 2) << "rounded corner";
}

}  // namespace
}  // namespace lumivid
