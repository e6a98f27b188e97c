#include <QScrollBar>

#include <gtest/gtest.h>

#include <cmath>

#include "app/storyboard/scrubber.h"
#include "app/storyboard/shot_card.h"
#include "app/storyboard/shot_strip.h"
#include "app/storyboard/storyboard_view.h"
#include "app/storyboard/tail_slate.h"
#include "storyboard_fixture.h"

namespace lumivid {
namespace {

// The height the editor window gives the storyboard panel.
constexpr int kEditorPanelHeight = 236;

// A rectangle of `widget` in `view`'s coordinates.
QRectF inView(const QWidget* widget, const QRectF& rect, const QWidget* view) {
    return rect.translated(QPointF(widget->mapTo(view, QPoint(0, 0))));
}

class StoryboardShapeTest : public test::StoryboardFixture {
protected:
    // A wide shot, a zoom shot at 2× and a cut shot: every overlay a picture can carry, and a
    // finished length shorter than the recording so the slate shows all three of its lines.
    static ProjectSettings threeShots() {
        ProjectSettings settings = test::splitAt({10, 20});
        settings.zooms.push_back({Uuid::random(), 10, 20, 2.0});
        settings.speeds.push_back({Uuid::random(), 10, 20, 2.0});
        settings.cuts.push_back({Uuid::random(), 20, 30});
        return settings;
    }
};

// Whatever the recording's shape, every card shows its picture whole and its caption under
// it, and the tail slate its lines, inside the panel and clear of the film's hole bands.
TEST_F(StoryboardShapeTest, CardsAndTheSlateFitTheRecordingsShape) {
    struct Case {
        const char* name;
        QSize source;
    };
    const Case cases[] = {
        {"9x21", {462, 1078}},  {"9x16", {608, 1080}},  {"4x3", {1440, 1080}},
        {"16x10", {1440, 900}}, {"16x9", {1920, 1080}}, {"21x9", {2520, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source = c.source;
        const double aspect = double(c.source.width()) / c.source.height();
        auto model = open(threeShots());
        StoryboardView view(*model, model->clock(), harness.toaster);
        // The editor's own height, and the least the panel asks for.
        for (const int height : {kEditorPanelHeight, view.minimumSizeHint().height()}) {
            SCOPED_TRACE(height);
            view.resize(900, height);
            view.show();
            QApplication::processEvents();
            const QRectF panel = QRectF(view.rect());
            ASSERT_EQ(view.height(), height);
            ShotStrip* strip = view.strip();
            const QRectF film = inView(strip, QRectF(strip->rect()), &view);
            EXPECT_TRUE(panel.contains(film)) << "the film band whole, its holes along both edges";
            EXPECT_EQ(strip->widget()->height(), strip->viewport()->height());
            const QRectF betweenHoles = film.adjusted(0, ShotStrip::edge, 0, -ShotStrip::edge);

            ASSERT_EQ(strip->cards().size(), 3u);
            for (const ShotCard* card : strip->cards()) {
                SCOPED_TRACE(card->shot().number);
                const QRectF area = card->pictureArea();
                const QRectF picture = card->pictureRect();
                EXPECT_TRUE(betweenHoles.contains(inView(card, QRectF(card->rect()), &view)));
                EXPECT_TRUE(panel.contains(inView(card, card->captionRect(), &view)));
                EXPECT_GE(card->captionRect().top(), area.bottom()) << "the caption below the picture";
                EXPECT_TRUE(area.adjusted(-0.01, -0.01, 0.01, 0.01).contains(picture));
                EXPECT_NEAR(picture.width() / picture.height(), aspect, 0.01) << "the recording's shape";
                // The picture fills the area one way at least.
                EXPECT_TRUE(std::abs(picture.width() - area.width()) < 0.01 ||
                            std::abs(picture.height() - area.height()) < 0.01);
            }
            const TailSlate* slate = strip->tailSlate();
            ASSERT_TRUE(slate->savedText().has_value());
            EXPECT_TRUE(betweenHoles.contains(inView(slate, QRectF(slate->rect()), &view)));
            EXPECT_TRUE(QRectF(slate->rect()).contains(QRectF(slate->linesRect()))) << "the slate's lines in it";
        }
        view.resize(900, kEditorPanelHeight);
        QApplication::processEvents();
        saveShot(&view, QStringLiteral("storyboard-shape-%1").arg(QLatin1String(c.name)));
    }
}

// Where there is room the cards stand at their full width; only what the storyboard lacks in
// height narrows a tall recording's picture.
TEST_F(StoryboardShapeTest, APictureNarrowsOnlyForWantOfHeight) {
    struct Case {
        const char* what;
        QSize source;
        int height;
        bool fullWidth;
    };
    const Case cases[] = {
        {"wide recording, the editor's height", {1920, 1080}, kEditorPanelHeight, true},
        {"tall recording, the editor's height", {608, 1080}, kEditorPanelHeight, false},
        {"tall recording, room for all of it", {608, 1080}, 520, true},
    };
    for (const Case& c : cases) {
        source = c.source;
        auto model = open(threeShots());
        StoryboardView view(*model, model->clock(), harness.toaster);
        view.resize(900, c.height);
        view.show();
        QApplication::processEvents();
        const ShotCard* card = view.strip()->cards().front();
        EXPECT_EQ(card->pictureRect().width() > ShotCard::pictureWidth - 0.01, c.fullWidth) << c.what;
    }
}

}  // namespace
}  // namespace lumivid
