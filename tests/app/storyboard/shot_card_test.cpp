/*
 * Exercises ShotCard inside a ShotStrip built over an EditorModel that StoryboardFixture opens
 * from ProjectSettings. The menu tests open a card's context menu with a synthetic right-click and
 * flatten it to titles. They trigger items by a path of texts, then check the model's shots and
 * its undo state. Other tests cover single and double clicks against selection and playback, and
 * the rate badge and thumbnail time. They also cover the tooltip text, the hatch stripes of cut
 * shots staying off the card's plate, and the loading plate giving way to a thumbnail once one is
 * made.
 */
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

#include "app/storyboard/hatch.h"
#include "app/storyboard/shot_card.h"
#include "app/storyboard/shot_strip.h"
#include "core/shots/storyboard.h"
#include "storyboard_fixture.h"

namespace lumivid {
namespace {

using test::waitUntil;

using test::splitAt;

// The helpers here open a card's menu, read it as text and find an item by its titles.
class ShotCardTest : public test::StoryboardFixture {
protected:
    // The titles of a menu's items, a divider as "-", a submenu as its title and its items.
    static QStringList titles(const QMenu& menu) {
        QStringList out;
        for (const QAction* action : menu.actions()) {
            if (action->isSeparator()) {
                out << QStringLiteral("-");
            } else if (action->menu() != nullptr) {
                // Recurses, so a submenu reads as "Zoom [Wide, 1.5×, …]". This matches the strings
                // the tests build.
                out << action->text() + QStringLiteral(" [") + titles(*action->menu()).join(QStringLiteral(", ")) +
                           QStringLiteral("]");
            } else {
                out << action->text();
            }
        }
        return out;
    }

    // Bundles the model and the strip with the menu, so both live as long as the test holds the
    // menu.
    struct Opened {
        std::unique_ptr<EditorModel> model;
        std::unique_ptr<ShotStrip> strip;
        QMenu* menu = nullptr;
    };

    // The strip of a reel of `settings`, with the menu of the card at `index` open.
    Opened openMenu(const ProjectSettings& settings, int index) {
        Opened opened;
        opened.model = open(settings);
        opened.strip = std::make_unique<ShotStrip>(*opened.model, opened.model->clock());
        opened.menu = rightClick(opened.strip->cards().at(std::size_t(index)));
        return opened;
    }

    static QMenu* rightClick(ShotCard* card) {
        // Sends a mouse context-menu event at (20, 20) inside the card, with the matching global
        // point, then asks the card for the menu it opened. The tests assert the result is not
        // null.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), card->mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(card, &event);
        return card->openMenu();
    }

    // Walks path one title per level, and the first action whose text matches decides. A longer
    // path that meets an action with no submenu, or a title that matches nothing, yields nullptr.
    static QAction* item(QMenu* menu, const QStringList& path) {
        for (QAction* action : menu->actions()) {
            if (action->text() != path.front()) continue;
            if (path.size() == 1) return action;
            return action->menu() ? item(action->menu(), path.mid(1)) : nullptr;
        }
        return nullptr;
    }

    // Three shots: wide, cut, wide at 2×.
    static ProjectSettings threeKinds() {
        // Splits at 10 and 20 s and cuts exactly 10–20, so the middle of the three shots is the
        // cut one.
        ProjectSettings settings = splitAt({10, 20});
        settings.cuts.push_back({Uuid::random(), 10, 20});
        return settings;
    }

    void click(ShotCard* card) {
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(30, 30));
        // A single click is reported only once the card stops holding it as pending, so each click
        // waits for that before the test checks its effect.
        ASSERT_TRUE(waitUntil([card] { return !card->clickPending(); }));
    }
};

TEST_F(ShotCardTest, MenuOffersWhatAppliesToTheShot) {
    const QString zoom = QStringLiteral("Zoom [Wide, 1.5\u00D7, 2.0\u00D7, 2.5\u00D7, 3.0\u00D7]");
    const QString speed = QStringLiteral("Speed [Normal, 1.5\u00D7, 2\u00D7, 4\u00D7, 8\u00D7]");
    struct Case {
        const char* name;
        ProjectSettings settings;
        int shot;  // index
        QStringList expected;
    };
    // The cut from 10 to 30 covers the last of two shots, so that shot's menu offers Restore but
    // no Join.
    ProjectSettings lastCut = splitAt({10});
    lastCut.cuts.push_back({Uuid::random(), 10, 30});
    ProjectSettings zoomed = splitAt({10});
    zoomed.zooms.push_back({Uuid::random(), 0, 10, 2.0});
    const std::vector<Case> cases{
        {"wide shot",
         threeKinds(),
         0,
         {zoom, speed, QStringLiteral("-"), QStringLiteral("Cut Shot"), QStringLiteral("Join with Next Shot")}},
        {"zoom shot",
         zoomed,
         0,
         {zoom, speed, QStringLiteral("-"), QStringLiteral("Cut Shot"), QStringLiteral("Join with Next Shot")}},
        {"cut shot", threeKinds(), 1, {QStringLiteral("Restore Shot"), QStringLiteral("Join with Next Shot")}},
        {"last shot", threeKinds(), 2, {zoom, speed, QStringLiteral("-"), QStringLiteral("Cut Shot")}},
        {"last shot, cut", lastCut, 1, {QStringLiteral("Restore Shot")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened opened = openMenu(c.settings, c.shot);
        QMenu* menu = opened.menu;
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(titles(*menu), c.expected);
        // Searches the menu's object tree recursively. None of the actions found may be disabled
        // or checked.
        for (const QAction* action : menu->findChildren<QAction*>()) {
            EXPECT_TRUE(action->isEnabled());
            EXPECT_FALSE(action->isChecked());
        }
        menu->close();
    }
}

TEST_F(ShotCardTest, MenuItemsChangeTheirShotThroughTheModel) {
    struct Case {
        const char* name;
        int shot;
        QStringList item;
        std::function<bool(const std::vector<Shot>&)> holds;
        // Cases use threeKinds() unless they give their own settings. The join case uses a plain
        // three-way split.
        ProjectSettings settings = threeKinds();
    };
    const std::vector<Case> cases{
        {"zoom to a level",
         0,
         {QStringLiteral("Zoom"), QStringLiteral("2.5\u00D7")},
         [](const auto& shots) { return shots[0].kind == Shot::Kind::zoom && shots[0].scale == 2.5; }},
        {"speed up",
         2,
         {QStringLiteral("Speed"), QStringLiteral("4\u00D7")},
         [](const auto& shots) { return shots[2].rate == 4.0; }},
        {"cut", 0, {QStringLiteral("Cut Shot")}, [](const auto& shots) { return shots[0].kind == Shot::Kind::cut; }},
        {"restore",
         1,
         {QStringLiteral("Restore Shot")},
         [](const auto& shots) { return shots[1].kind == Shot::Kind::wide; }},
        {"join",
         0,
         {QStringLiteral("Join with Next Shot")},
         [](const auto& shots) { return shots.size() == 2 && shots[0].end == 20; },
         splitAt({10, 20})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Opened opened = openMenu(c.settings, c.shot);
        EditorModel* model = opened.model.get();
        QMenu* menu = opened.menu;
        ASSERT_NE(menu, nullptr);
        QAction* action = item(menu, c.item);
        ASSERT_NE(action, nullptr);
        // Triggering runs the item's handler at once, so the model is checked immediately
        // afterwards.
        action->trigger();
        EXPECT_TRUE(c.holds(model->shots()));
        EXPECT_TRUE(model->canUndo());
        menu->close();
        // The strip follows the new shots, card for card.
        EXPECT_EQ(opened.strip->cards().size(), model->shots().size());
    }
}

TEST_F(ShotCardTest, ClickSelectsAndClickingTheSelectedCardLetsGo) {
    auto model = open(splitAt({10, 20}));
    ShotStrip strip(*model, model->clock());
    ShotCard* second = strip.cards().at(1);

    // The first click selects shot 2 and moves the playhead into it.
    click(second);
    ASSERT_TRUE(model->selectedShotTime().has_value());
    EXPECT_EQ(Storyboard::shot(*model->selectedShotTime(), model->shots())->number, 2);
    EXPECT_TRUE(second->shot().contains(model->clock().time()));
    EXPECT_TRUE(second->isSelected());

    // The playhead is recorded so the second click can be shown to deselect without seeking or
    // starting playback.
    const double playhead = model->clock().time();
    click(second);
    EXPECT_FALSE(model->selectedShotTime().has_value());
    EXPECT_EQ(model->clock().time(), playhead);
    EXPECT_FALSE(second->isSelected());
    EXPECT_FALSE(model->clock().isPlaying());
}

TEST_F(ShotCardTest, DoubleClickSelectsAndPlaysUnlessPlayingAlready) {
    // Runs once paused and once playing. Both end playing, so a double click starts play only when
    // the reel is paused.
    for (const bool playing : {false, true}) {
        SCOPED_TRACE(playing ? "playing" : "paused");
        auto model = open(splitAt({10, 20}));
        ShotStrip strip(*model, model->clock());
        if (playing) model->togglePlay();
        ASSERT_EQ(model->clock().isPlaying(), playing);
        ShotCard* third = strip.cards().at(2);
        QTest::mouseDClick(third, Qt::LeftButton, {}, QPoint(30, 30));
        // No single click follows the double one.
        EXPECT_FALSE(third->clickPending());
        ASSERT_TRUE(model->selectedShotTime().has_value());
        EXPECT_EQ(Storyboard::shot(*model->selectedShotTime(), model->shots())->number, 3);
        EXPECT_TRUE(third->shot().contains(model->clock().time()));
        EXPECT_TRUE(model->clock().isPlaying());
    }
}

TEST_F(ShotCardTest, BadgesCaptionAndPictureTimeFollowTheShot) {
    struct Case {
        const char* name;
        double rate;
        bool cut;
        std::optional<QString> badge;
    };
    // 1.04 still shows a badge, rounded to one decimal as "1.0×". A whole rate like 2.0 drops the
    // decimal, and a cut shot shows no badge even at 2×.
    const std::vector<Case> cases{
        {"whole rate", 2.0, false, QStringLiteral("2\u00D7")},
        {"fraction", 1.5, false, QStringLiteral("1.5\u00D7")},
        {"nearly normal still shows", 1.04, false, QStringLiteral("1.0\u00D7")},
        {"a cut shows no speed", 2.0, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings = splitAt({10});
        settings.speeds.push_back({Uuid::random(), 10, 30, c.rate});
        if (c.cut) settings.cuts.push_back({Uuid::random(), 10, 30});
        auto model = open(settings);
        ShotStrip strip(*model, model->clock());
        EXPECT_EQ(strip.cards().at(1)->shownRate(), c.badge);
        EXPECT_EQ(strip.cards().at(0)->shownRate(), std::nullopt);
    }

    struct Picture {
        double start;
        double end;
        double at;
    };
    // The middle, but at least 0.8 s in and never later than 0.05 s before the end.
    for (const Picture& p : std::vector<Picture>{{0, 10, 5}, {2, 3.2, 2.8}, {4, 4.6, 4.55}}) {
        Shot shot;
        shot.start = p.start;
        shot.end = p.end;
        EXPECT_DOUBLE_EQ(ShotCard::thumbTime(shot), p.at) << p.start << "–" << p.end;
    }
}

TEST_F(ShotCardTest, TipNamesTheShotAndItsTimes) {
    auto model = open(splitAt({10.25}));
    ShotStrip strip(*model, model->clock());
    // The split at 10.25 reads as 0:10.2, and the shot runs to the reel's 30 s end.
    EXPECT_EQ(strip.cards().at(1)->toolTip(),
              QStringLiteral("Shot 2 \u00B7 0:10.2\u20130:30.0. Click to select, double-click to play."));
}

TEST_F(ShotCardTest, StripesStayInsideTheirRectangle) {
    struct Case {
        QSizeF size;
        std::vector<QPointF> striped;
        std::vector<QPointF> clear;
    };
    const std::vector<Case> cases{
        // Figures start at x = -10, 0 and 10; the first shows only in the top-left corner.
        {{20, 10}, {{1, 0.5}, {6, 5}, {12, 9}}, {{3, 5}, {9, 5}, {-1, 1}, {21, 9}, {10, -1}}},
        {{0, 10}, {}, {{0, 5}}},
        {{20, 0}, {}, {{5, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        const QRectF rect(QPointF(0, 0), c.size);
        const QPainterPath path = Hatch::path(rect);
        // A zero width or height yields no stripes, so the path must be empty.
        if (c.striped.empty()) {
            EXPECT_TRUE(path.isEmpty());
        }
        // A non-empty path must fit wholly inside the rectangle, which the bounding box checks at
        // once.
        if (!path.isEmpty()) {
            EXPECT_TRUE(rect.contains(path.boundingRect()));
        }
        for (const QPointF& p : c.striped) EXPECT_TRUE(path.contains(p)) << p.x() << "," << p.y();
        for (const QPointF& p : c.clear) EXPECT_FALSE(path.contains(p)) << p.x() << "," << p.y();
    }
}

TEST_F(ShotCardTest, CutStripesNeverReachTheCardsPlate) {
    // A cut card and a wide one side by side: outside the picture they must look the same.
    ProjectSettings settings = splitAt({10});
    settings.cuts.push_back({Uuid::random(), 0, 10});
    auto model = open(settings);
    ShotStrip strip(*model, model->clock());
    const QImage cut = strip.cards().at(0)->grab().toImage();
    const QImage wide = strip.cards().at(1)->grab().toImage();
    ASSERT_EQ(cut.size(), wide.size());
    const QRect picture = strip.cards().at(0)->pictureArea().toAlignedRect();
    int differing = 0;
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x) {
            // Compares every column left or right of a one-pixel margin around the picture, and
            // every row above that margin. Below the picture only the two rows at bottom+2 and
            // bottom+3 are compared. Lower rows within the picture's columns are left out.
            const bool outside = x < picture.left() - 1 || x > picture.right() + 1 || y < picture.top() - 1 ||
                                 (y > picture.bottom() + 1 && y < picture.bottom() + 4);
            if (outside && cut.pixel(x, y) != wide.pixel(x, y)) ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(ShotCardTest, ShowsTheThumbnailOnceItIsMade) {
    auto model = open(splitAt({10}), 30, {}, false);
    ShotStrip strip(*model, model->clock());
    strip.resize(600, strip.sizeHint().height());
    strip.show();
    QApplication::processEvents();
    ShotCard* card = strip.cards().front();
    // Samples 20 points below the picture area's centre, once before the thumbnail exists and once
    // after.
    const QPoint middle = card->pictureArea().center().toPoint() + QPoint(0, 20);
    const QColor waiting = card->grab().toImage().pixelColor(middle);
    // settle lets thumbnails be produced. The later processEvents lets the card repaint before the
    // second grab.
    harness.settle();
    ASSERT_FALSE(model->thumbs().empty());
    QApplication::processEvents();
    const QColor shown = card->grab().toImage().pixelColor(middle);
    // The synthetic app's light window against the dark loading plate.
    EXPECT_GT(shown.lightness(), waiting.lightness() + 60);
}

}  // namespace
}  // namespace lumivid
