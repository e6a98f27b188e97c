#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QMenu>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "app/storyboard/scrubber.h"
#include "app/storyboard/shot_card.h"
#include "app/storyboard/shot_strip.h"
#include "app/storyboard/storyboard_header.h"
#include "app/storyboard/storyboard_view.h"
#include "app/storyboard/tail_slate.h"
#include "app/theme/app_look.h"
#include "app/theme/dark_button.h"
#include "pivora/demo_anchors.h"
#include "storyboard_fixture.h"

namespace lumivid {
namespace {

using test::waitUntil;

class StoryboardViewTest : public test::StoryboardFixture {
protected:
    // Wide, zoom at 2×, wide at 1.5×, cut (at 2×, not shown), zoom at 2.5×, wide.
    static ProjectSettings everyKind() {
        ProjectSettings settings = test::splitAt({6, 11, 16, 21, 26});
        settings.zooms.push_back({Uuid::random(), 6, 11, 2.0});
        settings.zooms.push_back({Uuid::random(), 21, 26, 2.5});
        settings.speeds.push_back({Uuid::random(), 11, 21, 1.5});
        settings.speeds.back().end = 16;
        settings.speeds.push_back({Uuid::random(), 16, 21, 2.0});
        settings.cuts.push_back({Uuid::random(), 16, 21});
        return settings;
    }
};

// The scrubber spans the panel between the title row and the strip; its anchor is the whole
// width, the side padding its time axis keeps included.
TEST_F(StoryboardViewTest, TheScrubberSpansThePanel) {
    auto model = open();
    StoryboardView view(*model, model->clock(), harness.toaster);
    view.resize(900, view.sizeHint().height());
    view.show();
    QApplication::processEvents();
    Scrubber* scrubber = view.scrubber();
    ASSERT_NE(scrubber, nullptr);
    EXPECT_EQ(scrubber->height(), StoryboardView::scrubberHeight);
    EXPECT_EQ(scrubber->width(), view.width());
    EXPECT_GT(scrubber->y(), view.header()->geometry().bottom());
    EXPECT_LT(scrubber->geometry().bottom(), view.strip()->y());
    const QRectF anchor = pivora::DemoAnchors::shared().frames().value(QStringLiteral("scrubber"));
    EXPECT_EQ(anchor, QRectF(QPointF(scrubber->mapToGlobal(QPoint(0, 0))), QSizeF(scrubber->size())));
}

TEST_F(StoryboardViewTest, PublishesItsControlsAndCardsForTheDemo) {
    auto model = open(test::splitAt({10, 20}));
    StoryboardView view(*model, model->clock(), harness.toaster);
    view.resize(900, view.sizeHint().height());
    view.show();
    QApplication::processEvents();
    const auto placed = [&](const QString& name, const QWidget* widget) {
        return pivora::DemoAnchors::shared().frames().value(name) ==
               QRectF(QPointF(widget->mapToGlobal(QPoint(0, 0))), QSizeF(widget->size()));
    };
    EXPECT_TRUE(placed(QStringLiteral("split"), view.header()->splitButton()));
    EXPECT_TRUE(placed(QStringLiteral("autoShots"), view.header()->autoShotsButton()));
    EXPECT_TRUE(placed(QStringLiteral("shot-1"), view.strip()->cards().at(0)));
    EXPECT_TRUE(placed(QStringLiteral("shot-3"), view.strip()->cards().at(2)));
    // Scrolled, a card's rectangle follows it.
    view.strip()->horizontalScrollBar()->setValue(40);
    QApplication::processEvents();
    EXPECT_TRUE(placed(QStringLiteral("shot-3"), view.strip()->cards().at(2)));
}

TEST_F(StoryboardViewTest, Pictures) {
    auto model = open(everyKind(), 30, {7.0, 23.0});
    StoryboardView view(*model, model->clock(), harness.toaster);
    view.resize(1180, view.sizeHint().height());
    view.show();
    QApplication::processEvents();
    harness.settle();
    model->select(model->shots()[1], true);
    model->seek(model->shots()[1].start + 1.5);
    harness.clock.advance(1000);
    QApplication::processEvents();
    ASSERT_EQ(view.strip()->cards().size(), 6u);
    EXPECT_TRUE(view.strip()->cards()[1]->isSelected());
    saveShot(&view, QStringLiteral("storyboard"));

    // The end of the strip: the slate with what the cut and speed-ups saved.
    view.strip()->horizontalScrollBar()->setValue(view.strip()->horizontalScrollBar()->maximum());
    QApplication::processEvents();
    saveShot(&view, QStringLiteral("storyboard-end"));
    TailSlate* slate = view.strip()->tailSlate();
    const QRect around(slate->mapTo(&view, QPoint(0, 0)) - QPoint(24, 24), slate->size() + QSize(48, 48));
    ASSERT_TRUE(view.grab(around).save(QStringLiteral(LUMIVID_SHOTS_DIR "/tail-slate.png")));
    ASSERT_TRUE(view.strip()->tailSlate()->savedText().has_value());

    // The pointer over a card lifts it and deepens its shadow.
    ShotCard* hovered = view.strip()->cards()[2];
    QEnterEvent enter(QPointF(20, 20), hovered->mapTo(&view, QPointF(20, 20)), hovered->mapToGlobal(QPointF(20, 20)));
    QApplication::sendEvent(hovered, &enter);
    harness.clock.advance(600);
    QApplication::processEvents();
    EXPECT_TRUE(hovered->isHovered());
    EXPECT_EQ(hovered->y(), view.strip()->cardFrame(hovered).top() - 2);
    saveShot(&view, QStringLiteral("storyboard-hover"));
}

TEST_F(StoryboardViewTest, PicturesOfTheCardMenus) {
    // The menus as the application draws them.
    AppLook::install();
    auto model = open(StoryboardViewTest::everyKind());
    StoryboardView view(*model, model->clock(), harness.toaster);
    view.resize(1180, view.sizeHint().height());
    view.show();
    QApplication::processEvents();
    for (const int index : {1, 3}) {
        ShotCard* card = view.strip()->cards().at(std::size_t(index));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40), card->mapToGlobal(QPoint(40, 40)));
        QApplication::sendEvent(card, &event);
        QMenu* menu = card->openMenu();
        ASSERT_NE(menu, nullptr);
        QApplication::processEvents();
        saveShot(menu, QStringLiteral("shot-menu-%1").arg(index + 1));
        menu->close();
    }
}

TEST_F(StoryboardViewTest, PictureWhileThumbnailsAreMade) {
    auto model = open(test::splitAt({10, 20}), 30, {}, false);
    StoryboardView view(*model, model->clock(), harness.toaster);
    view.resize(700, view.sizeHint().height());
    view.show();
    QApplication::processEvents();
    EXPECT_TRUE(model->thumbs().empty());
    saveShot(&view, QStringLiteral("storyboard-loading"));
    harness.settle();
}

// A project file may hold tens of thousands of shots (a script wrote it). Such a reel opens into
// the model and the storyboard, with a card for every shot in and near view and a place on the
// strip for every other; scrolled to its end, the last shot has its card and its demo anchor
// there. It keeps no more thumbnails than a reel of a few hundred shots would. How long the
// opening takes is measured by bench_crowded_reel.
TEST_F(StoryboardViewTest, AReelOfTensOfThousandsOfShotsOpensInMoments) {
    // Far more than any machine needs, even a busy one under the sanitizers: a wait for the
    // cards, not a measure.
    constexpr int kPatienceMs = 120000;
    constexpr std::size_t kShots = 20001;
    struct Case {
        const char* name;
        double duration;
        std::function<void(ProjectSettings&)> crowd;
    };
    const Case cases[] = {
        {"20,000 splits", 10000.5,
         [](ProjectSettings& s) {
             for (int i = 1; i < int(kShots); ++i) s.splits.push_back(0.5 * i);
         }},
        {"10,000 zooms", 10000,
         [](ProjectSettings& s) {
             for (int i = 0; i < int(kShots) / 2; ++i) s.zooms.push_back({Uuid::random(), i + 0.25, i + 0.75, 2.0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings;
        c.crowd(settings);
        const QDeadlineTimer deadline(kPatienceMs);
        auto model = open(settings, c.duration);
        auto view = std::make_unique<StoryboardView>(*model, model->clock(), harness.toaster);
        view->resize(1180, view->sizeHint().height());
        view->show();
        ShotStrip* strip = view->strip();
        ASSERT_TRUE(waitUntil([&] { return view->isVisible() && !strip->cards().empty(); },
                              std::chrono::milliseconds(deadline.remainingTime())));
        ASSERT_EQ(model->shots().size(), kShots);
        EXPECT_LE(model->thumbs().size(), 300u);
        // The first shots in order, the view's and those near it; far fewer cards than shots.
        const std::vector<Shot>& shots = model->shots();
        ASSERT_LT(strip->cards().size(), kShots / 10);
        const int inView = strip->viewport()->width() / (ShotCard::cardWidth + ShotStrip::spacing);
        ASSERT_GT(strip->cards().size(), std::size_t(inView));
        for (std::size_t i = 0; i < strip->cards().size(); ++i) {
            EXPECT_EQ(strip->cards()[i]->shot().key, shots[i].key);
            EXPECT_EQ(strip->cardFrame(strip->cards()[i]), strip->frameAt(i));
        }
        strip->horizontalScrollBar()->setValue(strip->horizontalScrollBar()->maximum());
        QApplication::processEvents();
        const ShotCard* last = strip->card(shots.back().key);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(strip->cardFrame(last), strip->frameAt(kShots - 1));
        EXPECT_TRUE(last->isVisible());
        EXPECT_EQ(pivora::DemoAnchors::shared().frames().value(QStringLiteral("shot-20001")),
                  QRectF(QPointF(last->mapToGlobal(QPoint(0, 0))), QSizeF(last->size())));
    }
}

}  // namespace
}  // namespace lumivid
