/*
 * Tests for the side panel's collapsible sections, each built on the fixture's reel, settings
 * store and stage. A test makes a SidePanel, drives it by header clicks, reveal calls or shot
 * selection, lets animations finish with settleMotion, and then checks open states, stored
 * settings and where each section's top sits in the scroll viewport. Open states are read from and
 * written to the store under keys such as "panel.look", so building a fresh panel after clicks
 * stands for a relaunch. The later fixtures check header tooltips and anchor frames, and how an
 * open section follows its content's height.
 */
#include <QAbstractButton>
#include <QCursor>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>

#include "app/editor_window/panel_group.h"
#include "app/editor_window/side_panel.h"
#include "app/settings/settings_store.h"
#include "panel_fixture.h"
#include "pivora/demo_anchors.h"

namespace lumivid {
namespace {

// A panel 304 × 300 whose Look and Pointer sections hold tall controls, so the column
// scrolls well past the sections below them.
class SidePanelSections : public test::PanelFixture {
protected:
    SidePanelSections() : PanelFixture({304, 300}) {}

    // Replaces any earlier panel, so a loop can rebuild it for each case; reassigning panel_
    // destroys the previous one. Look and Pointer get 400-pixel content, so a 300-pixel-high
    // column must scroll to reach Camera and Speed.
    SidePanel& makePanel() {
        panel_ = std::make_unique<SidePanel>(openReel(), *store, stage_.window());
        for (PanelSection section : {PanelSection::look, PanelSection::pointer}) {
            auto* tall = new QWidget;
            tall->setFixedHeight(400);
            panel_->setSectionContent(section, tall);
        }
        panel_->setGeometry(0, 0, 304, 300);
        stage_.show();
        return *panel_;
    }

    // A snapshot of every section's open flag, so a whole-panel state can be compared in one
    // EXPECT_EQ.
    std::map<PanelSection, bool> openStates() const {
        std::map<PanelSection, bool> states;
        for (PanelSection section : kPanelSections) states[section] = panel_->group(section)->isOpen();
        return states;
    }

    // Where the section's top stands in the scroll view: 0 is the view's top edge.
    int topInView(PanelSection section) const {
        // Goes negative once the section's top is scrolled above the viewport's top edge.
        return panel_->group(section)->mapTo(panel_->scrollArea()->viewport(), QPoint(0, 0)).y();
    }

    void click(PanelSection section) {
        // Processing events after the click lets the toggle and its settings write run before the
        // caller checks them.
        QTest::mouseClick(panel_->group(section)->header(), Qt::LeftButton);
        QApplication::processEvents();
    }

    std::unique_ptr<SidePanel> panel_;
};

// Each case starts from a store with all four keys removed, then writes only the keys it lists.
// With nothing stored, Look and Pointer open and Camera and Speed stay closed.
TEST_F(SidePanelSections, OpenStatesAreReadFromTheSettingsWithTheirDefaults) {
    const struct {
        const char* name;
        std::map<const char*, bool> stored;
        std::map<PanelSection, bool> open;
    } cases[] = {
        {"first launch",
         {},
         {{PanelSection::look, true},
          {PanelSection::pointer, true},
          {PanelSection::camera, false},
          {PanelSection::speed, false}}},
        {"stored",
         {{"panel.look", false}, {"panel.camera", true}},
         {{PanelSection::look, false},
          {PanelSection::pointer, true},
          {PanelSection::camera, true},
          {PanelSection::speed, false}}},
        {"all stored",
         {{"panel.look", true}, {"panel.pointer", false}, {"panel.camera", false}, {"panel.speed", true}},
         {{PanelSection::look, true},
          {PanelSection::pointer, false},
          {PanelSection::camera, false},
          {PanelSection::speed, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The block limits the opened file's life to the removals, and sync writes them before
            // the store is read again.
            const auto file = store->open();
            for (const char* key : {"panel.look", "panel.pointer", "panel.camera", "panel.speed"}) file->remove(key);
            file->sync();
        }
        // The default is the opposite of the stored value, so a read that fell back to the default
        // would give the wrong state.
        for (const auto& [key, open] : c.stored) store->setValue(BoolSetting{key, !open}, open);
        makePanel();
        EXPECT_EQ(openStates(), c.open);
        for (PanelSection section : kPanelSections) {
            // A closed section shows only its header and hairline.
            EXPECT_EQ(panel_->group(section)->content()->isVisible(), c.open.at(section));
        }
    }
}

// The clicks close Look, open Camera, reopen Look, open Speed and close Pointer. After each click
// the section must be visibly toggled and the key written.
TEST_F(SidePanelSections, AHeaderClickTogglesTheSectionAndRemembersIt) {
    makePanel();
    const struct {
        PanelSection section;
        const char* key;
        bool after;
    } clicks[] = {
        {PanelSection::look, "panel.look", false},       {PanelSection::camera, "panel.camera", true},
        {PanelSection::look, "panel.look", true},        {PanelSection::speed, "panel.speed", true},
        {PanelSection::pointer, "panel.pointer", false},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.key);
        click(c.section);
        settleMotion();
        EXPECT_EQ(panel_->group(c.section)->isOpen(), c.after);
        EXPECT_EQ(panel_->group(c.section)->content()->isVisible(), c.after);
        ASSERT_TRUE(store->contains(c.key));
        // Read with the opposite default, so a missing write cannot pass.
        EXPECT_EQ(store->value(BoolSetting{c.key, !c.after}), c.after);
    }
    // A new panel, as after a relaunch, opens what was left open.
    const auto before = openStates();
    makePanel();
    EXPECT_EQ(openStates(), before);
}

// The column is put at the top, and the section is checked not to be there already, so the final
// check proves reveal scrolled. isScrolling right after reveal shows that the scroll is animated,
// not a jump.
TEST_F(SidePanelSections, RevealOpensTheSectionAndScrollsItToTheTop) {
    const struct {
        const char* name;
        PanelSection section;
        bool openBefore;
    } cases[] = {
        {"closed speed", PanelSection::speed, false},
        {"open speed", PanelSection::speed, true},
        {"closed camera", PanelSection::camera, false},
        {"open pointer", PanelSection::pointer, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makePanel();
        // Clicks only when the default differs from the wanted state. For example, Speed starts
        // closed, so "open speed" clicks once.
        if (panel_->group(c.section)->isOpen() != c.openBefore) click(c.section);
        settleMotion();
        panel_->scrollArea()->verticalScrollBar()->setValue(0);
        ASSERT_NE(topInView(c.section), 0);

        panel_->reveal(c.section);
        EXPECT_TRUE(panel_->isScrolling());
        settleMotion();
        EXPECT_TRUE(panel_->group(c.section)->isOpen());
        // For the closed cases the default is false, so true here must come from reveal writing
        // the key.
        EXPECT_TRUE(store->value(BoolSetting{panelSectionKey(c.section).toUtf8().constData(), c.openBefore}));
        EXPECT_EQ(topInView(c.section), 0);
    }
}

// A shot selected or let go changes the inspector's height; the section the user is in keeps its
// place in view (the one under the pointer, or the first in view when scrolled down). At the top
// with the pointer elsewhere the inspector shows as it comes.
TEST_F(SidePanelSections, TheInspectorComingOrGoingKeepsTheUsersPlace) {
    // scrolledTo is the pixel distance of the watched section's top below the view's top. stays
    // says whether that distance must survive the inspector changing height.
    const struct {
        const char* name;
        PanelSection section;  // the section watched
        int scrolledTo;        // where its top is put in view first; -1 leaves the column at the top
        bool pointerOnIt;
        bool stays;
    } cases[] = {
        {"scrolled down to Pointer", PanelSection::pointer, 20, false, true},
        {"scrolled down to Speed", PanelSection::speed, 60, false, true},
        {"at the top, the pointer on Look", PanelSection::look, -1, true, true},
        {"at the top, the pointer elsewhere", PanelSection::look, -1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makePanel();
        for (PanelSection open : {PanelSection::look, PanelSection::pointer, PanelSection::speed})
            if (!panel_->group(open)->isOpen()) click(open);
        settleMotion();
        QScrollBar* bar = panel_->scrollArea()->verticalScrollBar();
        // Assuming the column starts at 0, the section's current offset less scrolledTo is the
        // scroll value that puts its top at scrolledTo. For example, a top at 500 with scrolledTo
        // 20 needs a value of 480; the assert below confirms where it landed.
        bar->setValue(c.scrolledTo < 0 ? 0 : topInView(c.section) - c.scrolledTo);
        QApplication::processEvents();
        const int before = topInView(c.section);
        if (c.scrolledTo >= 0) {
            ASSERT_EQ(before, c.scrolledTo);
        }
        QWidget* header = panel_->group(c.section)->header();
        // The pointer goes to the header's centre, or to 2000,2000, which lies off the 304 × 300
        // panel.
        QCursor::setPos(c.pointerOnIt ? header->mapToGlobal(header->rect().center()) : QPoint(2000, 2000));
        const int inspector = panel_->shotSection()->height();

        // A zero change in height would make every case pass trivially, hence the assert below.
        selectAt(10);
        settleMotion();
        const int grown = panel_->shotSection()->height() - inspector;
        ASSERT_NE(grown, 0) << "the inspector has another face for a shot";
        // A kept place means the watched top does not move. Otherwise the column stays at 0 and
        // the section is pushed down by exactly the inspector's growth.
        if (c.stays) {
            EXPECT_EQ(topInView(c.section), before) << "selected";
        } else {
            EXPECT_EQ(bar->value(), 0);
            EXPECT_EQ(topInView(c.section), before + grown) << "the inspector is seen at the top";
        }
        // Letting go of the shot must return the inspector to its first height and the section to
        // its first place in every case.
        model().select(std::nullopt, false);
        QApplication::processEvents();
        settleMotion();
        EXPECT_EQ(panel_->shotSection()->height(), inspector);
        EXPECT_EQ(topInView(c.section), before) << "let go";
    }
}

// After one reveal and a close, a second reveal must open and scroll again rather than treat the
// section as already revealed.
TEST_F(SidePanelSections, RevealAgainAfterClosingRepeatsTheWholeWay) {
    makePanel();
    panel_->reveal(PanelSection::speed);
    settleMotion();
    click(PanelSection::speed);
    settleMotion();
    panel_->scrollArea()->verticalScrollBar()->setValue(0);
    ASSERT_FALSE(panel_->group(PanelSection::speed)->isOpen());

    panel_->reveal(PanelSection::speed);
    settleMotion();
    EXPECT_TRUE(panel_->group(PanelSection::speed)->isOpen());
    EXPECT_EQ(topInView(PanelSection::speed), 0);
}

// 48 ms after the click the section must still be moving, with openAmount strictly between 0 and
// 1. When motion slides, the controls stand higher at that moment than at rest. Under reduced
// motion they do not.
TEST_F(SidePanelSections, OpeningSlidesTheControlsInUnlessMotionIsReduced) {
    for (const test::MotionCase& c : test::kMotionCases) {
        SCOPED_TRACE(c.reduced);
        test::MotionSetting motion(c.reduced);
        makePanel();
        PanelGroup* camera = panel_->group(PanelSection::camera);
        auto* controls = new QWidget;
        controls->setFixedHeight(120);
        // Set before the click, so the 120-pixel controls are what the opening moves.
        panel_->setSectionContent(PanelSection::camera, controls);
        click(PanelSection::camera);
        stage_.advance(48);
        ASSERT_TRUE(camera->isMoving());
        EXPECT_GT(camera->openAmount(), 0.0);
        EXPECT_LT(camera->openAmount(), 1.0);
        const int midway = controls->mapTo(camera, QPoint(0, 0)).y();
        settleMotion();
        ASSERT_FALSE(camera->isMoving());
        const int atRest = controls->mapTo(camera, QPoint(0, 0)).y();
        EXPECT_EQ(midway < atRest, c.slides) << midway << " against " << atRest;
    }
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

class SidePanelHeaders : public test::PanelFixture {};

// Each header's tooltip gives its title and shortcut. The shared DemoAnchors registry must hold
// the header's exact global rectangle under the anchor's name.
TEST_F(SidePanelHeaders, EachHeaderNamesItsKeyAndPublishesItsPlace) {
    SidePanel panel(openReel(), *store, stage_.window());
    panel.setGeometry(0, 0, 304, 640);
    stage_.show();
    const struct {
        PanelSection section;
        const char* help;
        const char* anchor;
    } cases[] = {
        {PanelSection::look, "Look (Ctrl+1)", "section-Look"},
        {PanelSection::pointer, "Pointer (Ctrl+2)", "section-Pointer"},
        {PanelSection::camera, "Camera (Ctrl+3)", "section-Camera"},
        {PanelSection::speed, "Speed (Ctrl+4)", "section-Speed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        const QWidget* header = panel.group(c.section)->header();
        EXPECT_EQ(header->toolTip(), QString::fromUtf8(c.help));
        EXPECT_EQ(pivora::DemoAnchors::shared().frames().value(QString::fromUtf8(c.anchor)),
                  QRectF(header->mapToGlobal(QPoint(0, 0)), QSizeF(header->size())));
    }
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

class SidePanelGrowth : public test::PanelFixture {};

// Look's controls go 100 → 220 → 60 → 100. For the first step the change is 120, so Look grows by
// 120 and Pointer's top moves down by 120.
TEST_F(SidePanelGrowth, AnOpenSectionFollowsItsControlsAsTheyGrowOrShrink) {
    SidePanel panel(openReel(), *store, stage_.window());
    panel.setGeometry(0, 0, 304, 640);
    auto* controls = new QWidget;
    controls->setFixedHeight(100);
    panel.setSectionContent(PanelSection::look, controls);
    stage_.show();
    PanelGroup* look = panel.group(PanelSection::look);
    PanelGroup* below = panel.group(PanelSection::pointer);
    ASSERT_TRUE(look->isOpen());
    for (int height : {220, 60, 100}) {
        SCOPED_TRACE(height);
        const int lookBefore = look->height();
        const int belowBefore = below->y();
        const int change = height - controls->height();
        controls->setFixedHeight(height);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(look->height(), lookBefore + change);
        EXPECT_EQ(below->y(), belowBefore + change);
        // At every height the controls' bottom stays 19 pixels (1 plus 18) above the bottom of
        // Look.
        EXPECT_EQ(controls->mapTo(look, QPoint(0, 0)).y() + height, look->height() - 1 - 18);
    }
}

}  // namespace
}  // namespace lumivid
