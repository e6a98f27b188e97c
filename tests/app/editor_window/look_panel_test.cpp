/*
 * Checks the look panel: a grid of tiles, one per look, above a row that opens and closes the
 * fine-tune box. Tests build a SectionFixture, create a LookPanel over its model and settings
 * store, place it, and read back which looks are offered, how tiles are laid out and named, which
 * tile is chosen for given settings, how clicks become undo steps, how previews arrive and fade
 * in, and how the fine-tune part opens, remembers its state in the store and moves. The helpers
 * turn tiles into names, build settings from a look and send the mouse's entering or leaving to a
 * widget.
 */
#include "app/editor_window/look_panel.h"

#include <QEnterEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "app/editor_window/fine_tune.h"
#include "app/editor_window/fine_tune_reveal.h"
#include "app/editor_window/fine_tune_row.h"
#include "app/editor_window/look_tile.h"
#include "app/settings/settings_store.h"
#include "app/theme/panel_slider_row.h"
#include "core/render/presets.h"
#include "pivora/demo_anchors.h"
#include "section_content_fixture.h"

namespace lumivid {
namespace {

using test::ReelContents;
using test::SectionFixture;

// Tile names in the panel's order, the order the tests compare against.
std::vector<std::string> names(const LookPanel& panel) {
    std::vector<std::string> out;
    for (const LookTile* tile : panel.tiles()) out.push_back(tile->look().name);
    return out;
}

// The one selected tile's name, or nullopt when none is; a second selected tile adds a failure and
// the later name wins.
std::optional<std::string> chosen(const LookPanel& panel) {
    std::optional<std::string> out;
    for (const LookTile* tile : panel.tiles()) {
        if (tile->isSelected()) {
            EXPECT_FALSE(out.has_value()) << "two tiles chosen";
            out = tile->look().name;
        }
    }
    return out;
}

// A look's settings as applied over ProjectSettings{}, then changed further by `also` when it is
// given.
ProjectSettings inLook(const char* name, const std::function<void(ProjectSettings&)>& also = {}) {
    ProjectSettings settings = Look::named(name)->applied({});
    if (also) also(settings);
    return settings;
}

// Sends the enter or leave event straight to the widget at its local point (5, 5), so hover is
// tested without moving the real cursor.
void hover(QWidget* widget, bool inside) {
    if (inside) {
        QEnterEvent enter(QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)), widget->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(widget, &leave);
    }
}

// Desktop is offered only when the reel has a desktop picture, and then between Mono and Bare.
TEST(LookPanelTest, TheDesktopLookIsOfferedOnlyWithADesktopPicture) {
    struct Case {
        bool wallpaper;
        std::vector<std::string> looks;
    };
    const Case cases[] = {
        {false, {"Aurora", "Studio", "Dusk", "Midnight", "Paper", "Mono", "Bare"}},
        {true, {"Aurora", "Studio", "Dusk", "Midnight", "Paper", "Mono", "Desktop", "Bare"}},
    };
    for (const Case& c : cases) {
        SectionFixture fixture({}, ReelContents{.wallpaper = c.wallpaper});
        auto* panel = new LookPanel(*fixture.model, *fixture.harness.store);
        fixture.place(panel);
        EXPECT_EQ(names(*panel), c.looks);
        // Two columns, filled row by row: four rows either way, the seventh tile alone on its row.
        const auto& tiles = panel->tiles();
        EXPECT_EQ(tiles[0]->y(), tiles[1]->y());
        EXPECT_LT(tiles[0]->x(), tiles[1]->x());
        EXPECT_EQ(tiles[6]->x(), tiles[0]->x());
        EXPECT_GT(tiles[6]->y(), tiles[5]->y());
        // Measured between the faces, which the tiles draw a little inside their edges.
        const auto face = [panel](const LookTile* tile) {
            // faceRect is in the tile's coordinates; its corner is mapped into the panel so gaps
            // between tiles are measured in one space.
            return QRectF(tile->mapTo(panel, tile->faceRect().topLeft().toPoint()), tile->faceRect().size());
        };
        // The gaps between faces, not between the tiles' edges, must equal columnGap and rowGap.
        EXPECT_DOUBLE_EQ(face(tiles[1]).left() - face(tiles[0]).right(), LookPanel::columnGap);
        EXPECT_DOUBLE_EQ(face(tiles[2]).top() - face(tiles[0]).bottom(), LookPanel::rowGap);
    }
}

// Every tile must be registered with the shared demo anchors as look-<name>, and the fine-tune row
// as fineTune; each tooltip is the look's name, a colon and its blurb.
TEST(LookPanelTest, TilesAndTheFineTuneRowAreNamedForTheDemoRecorder) {
    SectionFixture fixture({}, ReelContents{.wallpaper = true});
    auto* panel = new LookPanel(*fixture.model, *fixture.harness.store);
    fixture.place(panel);
    const auto& frames = pivora::DemoAnchors::shared().frames();
    for (const LookTile* tile : panel->tiles()) {
        const QString name = QString::fromStdString(tile->look().name);
        EXPECT_TRUE(frames.contains(QStringLiteral("look-") + name)) << tile->look().name;
        EXPECT_EQ(tile->toolTip(), name + QStringLiteral(": ") + QString::fromStdString(tile->look().blurb));
    }
    EXPECT_TRUE(frames.contains(QStringLiteral("fineTune")));
}

// The chosen tile follows the settings: a new reel matches Aurora, Paper matches with its hex in
// lower case, Bare matches whatever gradient is stored, Studio with padding changed matches
// nothing, and Desktop's settings match Desktop only when a picture exists to offer its tile.
TEST(LookPanelTest, TheTileOfTheLookTheSettingsMatchIsChosen) {
    struct Case {
        const char* name;
        ProjectSettings settings;
        bool wallpaper;
        std::optional<std::string> chosen;
    };
    const Case cases[] = {
        {"a new reel", {}, false, "Aurora"},
        {"Paper", inLook("Paper"), false, "Paper"},
        {"Paper in lower case", inLook("Paper", [](ProjectSettings& s) { s.solidHex = "#f3efe8"; }), false, "Paper"},
        {"Bare keeps any backdrop", inLook("Bare", [](ProjectSettings& s) { s.gradientIndex = 5; }), false, "Bare"},
        {"padding tuned away", inLook("Studio", [](ProjectSettings& s) { s.padding = 0.09; }), false, std::nullopt},
        {"Desktop without a picture", inLook("Desktop"), false, std::nullopt},
        {"Desktop with a picture", inLook("Desktop"), true, "Desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SectionFixture fixture(c.settings, ReelContents{.wallpaper = c.wallpaper});
        auto* panel = new LookPanel(*fixture.model, *fixture.harness.store);
        fixture.place(panel);
        EXPECT_EQ(chosen(*panel), c.chosen);
    }
}

// A click on the look already chosen records nothing; a click on another applies it as one step,
// and undo and redo move the chosen tile along with the settings.
TEST(LookPanelTest, AClickAppliesTheLookAsOneUndoStep) {
    SectionFixture fixture;
    auto* panel = new LookPanel(*fixture.model, *fixture.harness.store);
    fixture.place(panel);
    // The Look the reel already has: nothing to record.
    QTest::mouseClick(panel->tile(QStringLiteral("Aurora")), Qt::LeftButton);
    EXPECT_FALSE(fixture.model->canUndo());

    QTest::mouseClick(panel->tile(QStringLiteral("Midnight")), Qt::LeftButton);
    EXPECT_EQ(fixture.model->settings(), inLook("Midnight"));
    EXPECT_EQ(chosen(*panel), "Midnight");
    fixture.model->undo();
    EXPECT_EQ(fixture.model->settings(), ProjectSettings{});
    EXPECT_EQ(chosen(*panel), "Aurora");
    EXPECT_FALSE(fixture.model->canUndo());
    fixture.model->redo();
    EXPECT_EQ(chosen(*panel), "Midnight");
}

// Fine-tune is opened through the store before the panel exists, its reveal given 1000 ms and the
// panel fitted. The drag presses at 0.375 of the padding track, 0.075 on the 0.2 scale the
// fine-tune tests show, and moves to 0.8, about 0.16, so the settings no longer match any look.
TEST(LookPanelTest, AFineTuneChangeAwayFromEveryLookLeavesNoTileChosen) {
    SectionFixture fixture({}, {}, {304, 900});
    fixture.harness.store->setValue(SettingsStore::panelFinetune, true);
    auto* panel = new LookPanel(*fixture.model, *fixture.harness.store);
    fixture.place(panel);
    fixture.stage.advance(1000);
    fixture.fit(panel);
    test::dragSlider(*panel->fineTune()->paddingSlider(), {0.375, 0.8});
    EXPECT_EQ(chosen(*panel), std::nullopt);
    fixture.model->undo();
    EXPECT_EQ(chosen(*panel), "Aurora");
}

// Each tile must show the very image the model holds for its look, as the equal cacheKey shows.
// After the aspect change and 400 ms on the harness clock, at least one held lookPreviews job must
// be waiting, and running it delivers the new previews.
TEST(LookPanelTest, TilesShowThePreviewsAsTheyArriveFadingIn) {
    SectionFixture fixture;
    auto* panel = new LookPanel(*fixture.model, *fixture.harness.store);
    fixture.place(panel);
    for (const LookTile* tile : panel->tiles()) {
        EXPECT_EQ(tile->image().cacheKey(), fixture.model->lookThumbs().at(tile->look().name).cacheKey());
    }
    // A change the previews show asks for new ones; they arrive a moment later.
    test::writeSettings(*fixture.model, test::settingsWith([](ProjectSettings& s) { s.aspect = AspectRatio::square; }));
    fixture.harness.clock.advance(400);
    ASSERT_GT(fixture.harness.work->run(EditorJob::lookPreviews), 0);
    LookTile* tile = panel->tile(QStringLiteral("Dusk"));
    EXPECT_EQ(tile->image().cacheKey(), fixture.model->lookThumbs().at("Dusk").cacheKey());
    // The new image starts below full opacity and fades in: partway after 100 ms, fully shown by
    // 250 ms.
    EXPECT_LT(tile->imageOpacity(), 1.0);
    fixture.stage.advance(100);
    EXPECT_GT(tile->imageOpacity(), 0.0);
    EXPECT_LT(tile->imageOpacity(), 1.0);
    fixture.stage.advance(150);
    EXPECT_DOUBLE_EQ(tile->imageOpacity(), 1.0);
}

// placeholderBrush is painted into a 100 × 74 image and sampled: solid looks give one colour
// anywhere, Desktop runs from one colour at the top to another at the bottom, and Dusk from its
// preset's first colour at the top left to its second at the bottom right.
TEST(LookPanelTest, ATileWithoutItsPreviewShowsItsOwnBackdrop) {
    const QRectF area(0, 0, 100, 74);
    const auto colourAt = [&area](const Look& look, QPointF at) {
        QImage image(area.size().toSize(), QImage::Format_RGB32);
        QPainter painter(&image);
        painter.fillRect(area, LookTile::placeholderBrush(look, area));
        return image.pixelColor(at.toPoint());
    };
    // Dusk's expected colours come from its own gradient preset, read as colour text.
    const GradientPreset& dusk = Presets::gradients()[std::size_t(Look::named("Dusk")->gradientIndex)];
    struct Case {
        const char* look;
        QPointF at;
        QColor expected;
    };
    const Case cases[] = {
        {"Paper", {50, 37}, QColor(0xF3, 0xEF, 0xE8)},
        {"Mono", {50, 37}, QColor(0x0D, 0x0B, 0x14)},
        {"Desktop", {50, 0}, QColor(0x3B, 0x4A, 0x6B)},
        {"Desktop", {50, 73}, QColor(0x1A, 0x21, 0x33)},
        {"Dusk", {0, 0}, QColor(QString::fromLatin1(dusk.a.data(), qsizetype(dusk.a.size())))},
        {"Dusk", {99, 73}, QColor(QString::fromLatin1(dusk.b.data(), qsizetype(dusk.b.size())))},
    };
    for (const Case& c : cases) {
        EXPECT_COLOR_NEAR(colourAt(*Look::named(c.look), c.at), c.expected, 6) << c.look;
    }

    // On screen the stand-in shows under a faint shimmer until the picture comes.
    test::Stage stage({200, 140});
    auto* tile = new LookTile(*Look::named("Paper"), stage.window());
    tile->setGeometry(10, 10, 120, tile->sizeHint().height());
    stage.show();
    EXPECT_COLOR_NEAR(stage.pixel(tile, {4, 37}), QColor(0xF3, 0xEF, 0xE8), 16);
}

// Aurora is chosen on a new reel, so hovering it leaves its scale at 1 while Studio grows to
// hoverScale; 1000 ms lets each scale settle, and leaving Studio brings it back to 1.
TEST(LookPanelTest, HoverLiftsOnlyATileThatIsNotChosen) {
    SectionFixture fixture;
    auto* panel = new LookPanel(*fixture.model, *fixture.harness.store);
    fixture.place(panel);
    LookTile* aurora = panel->tile(QStringLiteral("Aurora"));
    LookTile* studio = panel->tile(QStringLiteral("Studio"));
    hover(aurora, true);
    hover(studio, true);
    fixture.stage.advance(1000);
    EXPECT_DOUBLE_EQ(aurora->scale(), 1.0);
    EXPECT_NEAR(studio->scale(), LookTile::hoverScale, 1e-6);
    fixture.saveShot("look-panel-hover.png");
    hover(studio, false);
    fixture.stage.advance(1000);
    EXPECT_NEAR(studio->scale(), 1.0, 1e-6);
}

// The open state lives in the store's panelFinetune value: a click on the row flips it, the panel
// shows or hides the box with the chevron at 0 open and -90 closed, and the reveal's height
// follows the box's.
TEST(LookPanelTest, FineTuneOpensAndClosesAndIsRememberedAcrossOpenings) {
    SectionFixture fixture;
    SettingsStore& store = *fixture.harness.store;
    auto* panel = new LookPanel(*fixture.model, store);
    fixture.place(panel);
    EXPECT_FALSE(store.value(SettingsStore::panelFinetune));
    EXPECT_FALSE(panel->fineTune()->isVisible());

    QTest::mouseClick(panel->fineTuneRow(), Qt::LeftButton);
    EXPECT_TRUE(store.value(SettingsStore::panelFinetune));
    fixture.stage.advance(1000);
    fixture.fit(panel);
    EXPECT_TRUE(panel->fineTune()->isVisible());
    EXPECT_DOUBLE_EQ(panel->fineTuneRow()->chevronAngle(), 0.0);
    EXPECT_EQ(panel->fineTuneReveal()->height(), panel->fineTune()->height());

    // The box grows with the desktop face's text and slider, and its place grows with it.
    const int gradientHeight = panel->fineTune()->height();
    // Picking the desktop kind grows the box; the reveal must track the new height, which equals
    // the box's heightForWidth at its width.
    QTest::mouseClick(panel->fineTune()->kinds()->chip(int(BackgroundKind::wallpaper)), Qt::LeftButton);
    fixture.fit(panel);
    EXPECT_GT(panel->fineTune()->height(), gradientHeight);
    EXPECT_EQ(panel->fineTuneReveal()->height(), panel->fineTune()->height());
    EXPECT_EQ(panel->fineTune()->height(), panel->fineTune()->heightForWidth(panel->fineTune()->width()));

    // Another editor, later: the controls are open from the start.
    auto* again = new LookPanel(*fixture.model, store);
    EXPECT_TRUE(again->isFineTuneOpen());
    EXPECT_DOUBLE_EQ(again->fineTuneRow()->chevronAngle(), 0.0);
    delete again;

    QTest::mouseClick(panel->fineTuneRow(), Qt::LeftButton);
    EXPECT_FALSE(store.value(SettingsStore::panelFinetune));
    fixture.stage.advance(1000);
    EXPECT_FALSE(panel->fineTune()->isVisible());
    EXPECT_DOUBLE_EQ(panel->fineTuneRow()->chevronAngle(), -90.0);
    // Closed, the reveal asks for no height, checked here at a width of 240.
    EXPECT_EQ(panel->fineTuneReveal()->heightForWidth(240), 0);
}

// With less motion asked for, the reveal still fades but no longer slides: at 80 ms the opacity is
// partway either way and the offset is past a pixel only with motion, and both end at full opacity
// with no offset.
TEST(LookPanelTest, FineTuneSlidesInUnlessLessMotionIsAskedFor) {
    struct Case {
        bool reduced;
        bool moves;
    };
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.reduced ? "less motion" : "motion");
        test::MotionSetting motion(c.reduced);
        SectionFixture fixture;
        auto* panel = new LookPanel(*fixture.model, *fixture.harness.store);
        fixture.place(panel);
        QTest::mouseClick(panel->fineTuneRow(), Qt::LeftButton);
        fixture.stage.advance(80);
        const FineTuneReveal* reveal = panel->fineTuneReveal();
        EXPECT_GT(reveal->opacity(), 0.0);
        EXPECT_LT(reveal->opacity(), 1.0);
        EXPECT_EQ(reveal->offset() > 1.0, c.moves);
        fixture.stage.advance(1000);
        EXPECT_DOUBLE_EQ(reveal->opacity(), 1.0);
        EXPECT_DOUBLE_EQ(reveal->offset(), 0.0);
    }
}

TEST(LookPanelTest, Pictures) {
    struct Case {
        const char* file;
        ProjectSettings settings;
        bool fineTune;
    };
    const Case cases[] = {
        {"look-panel-aurora.png", {}, false},
        {"look-panel-paper-chosen.png", inLook("Paper"), false},
        {"look-panel-fine-tune-gradient.png", inLook("Midnight", [](ProjectSettings& s) { s.padding = 0.1; }), true},
        {"look-panel-fine-tune-colour.png", inLook("Paper"), true},
        {"look-panel-fine-tune-desktop.png", inLook("Desktop"), true},
    };
    for (const Case& c : cases) {
        SectionFixture fixture(c.settings, ReelContents{.wallpaper = true}, {304, 860});
        // The store is set before each panel is built, so the panel opens with fine-tune as the
        // case asks.
        fixture.harness.store->setValue(SettingsStore::panelFinetune, c.fineTune);
        auto* panel = new LookPanel(*fixture.model, *fixture.harness.store);
        fixture.place(panel);
        fixture.stage.advance(1000);
        fixture.fit(panel);
        fixture.saveShot(c.file);
    }
    // The stand-ins, as a reel shows them before its first previews.
    test::Stage stage({304, 540});
    int index = 0;
    for (const Look& look : Look::all()) {
        auto* tile = new LookTile(look, stage.window());
        tile->setSelected(look.name == "Aurora");
        tile->setGeometry(16 + (index % 2) * 125, 8 + (index / 2) * 126, 115, tile->sizeHint().height());
        ++index;
    }
    stage.show();
    stage.advance(500);
    QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
    EXPECT_TRUE(stage.grab().save(QStringLiteral(LUMIVID_SHOTS_DIR "/look-tiles-waiting.png")));
}

}  // namespace
}  // namespace lumivid
