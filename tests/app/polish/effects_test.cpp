/*
 * Checks the look and timing of small theme widgets by painting them on a test::Stage, moving its
 * clock with advance and sampling pixels relative to each widget. The Shimmer cases check the
 * sweep of its band, how it follows a resize and how it stands still under LUMIVID_REDUCED_MOTION.
 * KeyCap is checked for its sizing and for how each palette sets its plate, and DarkCard for how
 * its border is drawn over content that reaches its edges.
 */
#include <QFontMetricsF>

#include <gtest/gtest.h>

#include "app/polish/shimmer.h"
#include "app/theme/dark_card.h"
#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "app/theme/key_cap.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::over;
using test::withAlpha;

class ShimmerTest : public ::testing::Test {
protected:
    // Unsetting the variable keeps a reduced-motion case from leaving later shimmers still.
    void TearDown() override { qunsetenv("LUMIVID_REDUCED_MOTION"); }
    test::Stage stage;
};

TEST_F(ShimmerTest, BandSweepsLeftToRightOnceEachCycle) {
    auto* shimmer = new Shimmer(0, stage.window());
    shimmer->setGeometry(0, 0, 200, 100);
    stage.show();
    const struct {
        int atMs;
        double phase;
    } moments[] = {{0, -1.0}, {260, -0.5}, {520, 0.0}, {1040, 1.0}, {1300, -1.0}, {1820, 0.0}};
    std::int64_t elapsed = 0;
    for (const auto& m : moments) {
        SCOPED_TRACE(m.atMs);
        // advance takes a step rather than a time, so elapsed holds the absolute moment reached so
        // far.
        stage.advance(m.atMs - elapsed);
        elapsed = m.atMs;
        EXPECT_NEAR(shimmer->phase(), m.phase, 1e-3);
    }
    // At phase 0 the band lies over the centre: brightest there, plain plate at the sides.
    const QColor plate = over(withAlpha(Qt::white, Shimmer::plateOpacity), test::Stage::background());
    // The expected plate is white at plateOpacity over the stage background, sampled at x = 2, far
    // from the band.
    EXPECT_COLOR_NEAR(stage.pixel(shimmer, {2, 50}), plate, 1);
    EXPECT_GT(stage.pixel(shimmer, {100, 50}).lightness(), plate.lightness() + 5);
}

TEST_F(ShimmerTest, BandFollowsANewWidthAtOnce) {
    auto* shimmer = new Shimmer(0, stage.window());
    shimmer->setGeometry(0, 0, 200, 100);
    stage.show();
    stage.advance(520);
    shimmer->resize(400, 100);
    QApplication::processEvents();
    // At 520 ms the phase is 0, so the band sits at the centre. After the resize that centre is x
    // = 200, which must already outshine x = 100, the old centre.
    EXPECT_GT(stage.pixel(shimmer, {200, 50}).lightness(), stage.pixel(shimmer, {100, 50}).lightness());
}

TEST_F(ShimmerTest, LessMotionLeavesAStillPlate) {
    qputenv("LUMIVID_REDUCED_MOTION", "1");
    auto* shimmer = new Shimmer(6, stage.window());
    shimmer->setGeometry(10, 10, 200, 100);
    stage.show();
    const QColor plate = over(withAlpha(Qt::white, Shimmer::plateOpacity), test::Stage::background());
    // The stage is sampled after 0, 520 and then 300 more ms (820 in all), and at the left, middle
    // and right of the widget each time.
    for (const int ms : {0, 520, 300}) {
        stage.advance(ms);
        for (const int x : {10, 100, 190}) {
            EXPECT_COLOR_NEAR(stage.pixel(shimmer, {qreal(x), 50}), plate, 1) << x;
        }
    }
}

// Caps in a row line up: one height for all, each as wide as its keys with the same room on
// either side, so a longer shortcut gets a wider cap.
TEST(KeyCapTest, SizesToItsKeysAtAFixedHeight) {
    const struct {
        const char16_t* keys;
        const char* shown;
    } cases[] = {{u"Space", "Space"}, {u"⌘E", "Ctrl+E"}, {u"⌥⌘R", "Ctrl+Alt+R"}};
    const KeyCap first(QString::fromUtf16(cases[0].keys));
    const QFont font = Fonts::font(FontDesign::mono, 11.5, QFont::DemiBold);
    // The room is whatever the first cap adds to the width of its text. Every cap must add the
    // same amount, give or take 1.0, and the widths must grow in case order.
    const double room = first.sizeHint().width() - QFontMetricsF(font).horizontalAdvance(cases[0].shown);
    EXPECT_GT(room, 4.0) << "the keys do not touch the cap's edges";
    int previousWidth = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        KeyCap cap(QString::fromUtf16(c.keys));
        EXPECT_EQ(cap.shownKeys(), QString::fromLatin1(c.shown));
        EXPECT_EQ(cap.sizeHint().height(), first.sizeHint().height());
        EXPECT_GT(cap.sizeHint().height(), QFontMetricsF(font).height()) << "the keys fit in height";
        EXPECT_NEAR(cap.sizeHint().width() - QFontMetricsF(font).horizontalAdvance(c.shown), room, 1.0);
        EXPECT_GT(cap.sizeHint().width(), previousWidth);
        previousWidth = cap.sizeHint().width();
    }
}

TEST(KeyCapTest, PaletteDecidesPlateAndText) {
    test::Stage stage;
    const QColor bg = test::Stage::background();
    auto* dark = new KeyCap("⌥⌘R", KeyCap::Palette::dark, stage.window());
    dark->setGeometry(10, 10, dark->sizeHint().width(), 22);
    auto* system = new KeyCap("⌥⌘R", KeyCap::Palette::system, stage.window());
    QPalette palette = system->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    system->setPalette(palette);
    system->setGeometry(10, 50, system->sizeHint().width(), 22);
    stage.show();
    // Pixel 3 lies inside the dark plate, while pixel 0 is its edge, drawn as hairlineStrong over
    // the plate.
    EXPECT_COLOR_NEAR(stage.pixel(dark, {3, 11}), Ink::raised(), 2);
    EXPECT_COLOR_NEAR(stage.pixel(dark, {0, 11}), over(Ink::hairlineStrong(), Ink::raised()), 3);
    // The system cap's plate is expected to be white at 0.06 over the background, the same white
    // as the WindowText set above.
    EXPECT_COLOR_NEAR(stage.pixel(system, {3, 11}), over(withAlpha(Qt::white, 0.06), bg), 2);
}

TEST(DarkCardTest, SelectedCardsWearAGradientBorderOfTheSameOuterSize) {
    test::Stage stage;
    const struct {
        const char* name;
        DarkCard::Selection selection;
    } cases[] = {{"plain", DarkCard::Selection::plain}, {"selected", DarkCard::Selection::selected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* card = new DarkCard(c.selection, 10, stage.window());
        card->setGeometry(20, 20, 200, 120);
        auto* content = new QWidget(card);
        content->setAutoFillBackground(true);
        QPalette palette = content->palette();
        palette.setColor(QPalette::Window, Qt::black);
        content->setPalette(palette);
        content->setGeometry(0, 40, 200, 40);  // content reaching the card's edges
        stage.show();
        const QColor bg = test::Stage::background();
        EXPECT_COLOR_NEAR(stage.pixel(card, {100, 20}), Ink::raised(), 1);
        EXPECT_COLOR_NEAR(stage.pixel(card, {100, -1}), bg, 1) << "nothing past the outline";
        const QColor edge = stage.pixel(card, {0, 60});
        if (c.selection == DarkCard::Selection::plain) {
            // The plain border is one pixel wide: x = 0 is a hairline over the black content and x
            // = 1 is pure black.
            EXPECT_COLOR_NEAR(edge, over(Ink::hairline(), Qt::black), 2) << "the border lies over the content";
            EXPECT_COLOR_NEAR(stage.pixel(card, {1, 60}), QColor(Qt::black), 1);
        } else {
            EXPECT_GT(edge.red() + edge.blue(), 120) << "the gradient border lies over the content";
            EXPECT_GT(stage.pixel(card, {1, 60}).blue(), 40) << "and is wider than one pixel";
        }
        // Deleting the card keeps it out of the next case's samples, since the next card takes the
        // same place.
        delete card;
    }
}

}  // namespace
}  // namespace lumivid
