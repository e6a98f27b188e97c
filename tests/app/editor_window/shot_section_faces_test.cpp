/*
 * Checks what ShotSection shows rather than what it does. With no shot, or a selected time the
 * trimmed shots no longer reach, it shows the empty face with its hint. For each kind of shot it
 * shows a title, a coloured kind tag, in and out timecodes, the played length, the blocks that
 * belong to that kind, and the chips that match its values. Each chip reads as its value and
 * publishes its global frame to pivora::DemoAnchors under a name built from that value.
 * ShotSectionMotion checks that a picked shot's face slides down from above unless motion is
 * reduced, and that it fades in either way.
 */
#include <QLabel>
#include <QSlider>

#include "app/editor_window/shot_section.h"
#include "app/theme/chip_row_of.h"
#include "app/theme/dark_button.h"
#include "app/theme/ink.h"
#include "app/theme/mono_value.h"
#include "app/theme/switch_row.h"
#include "panel_fixture.h"
#include "pivora/demo_anchors.h"

namespace lumivid {
namespace {

using test::mixedReel;

class ShotSectionFaces : public test::PanelFixture {
protected:
    ShotSection& makeSection(const ProjectSettings& settings = mixedReel()) {
        return showView(section_, settings, {304, 400});
    }

    std::unique_ptr<ShotSection> section_;
};

TEST_F(ShotSectionFaces, WithoutAShotTheHintShows) {
    ShotSection& section = makeSection();
    EXPECT_FALSE(section.showsShot());
    EXPECT_TRUE(section.emptyFace()->isVisible());
    EXPECT_FALSE(section.shotFace()->isVisible());

    // A selected time that the shots no longer reach: the last shot ends at 20 once trimmed.
    selectAt(27.5);
    ASSERT_TRUE(section.showsShot());
    ProjectSettings trimmed = model().settings();
    trimmed.trimEnd = 20;
    test::writeSettings(model(), trimmed);
    EXPECT_FALSE(section.showsShot());
    EXPECT_TRUE(section.emptyFace()->isVisible());
}

// Each row names a time to select, an optional settings tweak and all the text and visibility the
// face should show. The played length is the shot's length over its rate: 5 s at 4× is 1.25 s,
// shown as 1.2s, and 5 s at 1.5× is 3.33 s, shown as 3.3s. A 2.2× zoom matches no chip, so no zoom
// chip is selected. The fine zoom slider and the follow switch show only for zoom shots. Join is
// absent for the cut and for the last shot.
TEST_F(ShotSectionFaces, EachKindOfShotShowsItsOwnFace) {
    const struct {
        const char* name;
        double at;
        std::function<void(ProjectSettings&)> tweak;
        const char* title;
        const char* tag;
        QColor tagColor;
        const char* in;
        const char* out;
        const char* plays;
        bool cut;
        const char* framing;
        std::optional<int> zoomChip;
        bool fineZoom;
        const char* speed;
        std::optional<int> speedChip;
        bool join;
    } cases[] = {
        {"wide",
         12.5,
         {},
         "Shot 03",
         "WIDE",
         Ink::text3(),
         "00:10.00",
         "00:15.00",
         "5.0s",
         false,
         "1.0\u00D7",
         0,
         false,
         "1\u00D7",
         0,
         true},
        {"zoom",
         7.5,
         {},
         "Shot 02",
         "ZOOM",
         Ink::accent(),
         "00:05.00",
         "00:10.00",
         "5.0s",
         false,
         "2.0\u00D7",
         2,
         true,
         "1\u00D7",
         0,
         true},
        {"fine zoom", 7.5, [](ProjectSettings& s) { s.zooms[0].scale = 2.2; }, "Shot 02", "ZOOM", Ink::accent(),
         "00:05.00", "00:10.00", "5.0s", false, "2.2\u00D7", std::nullopt, true, "1\u00D7", 0, true},
        {"cut",
         16.5,
         {},
         "Shot 04",
         "CUT",
         Ink::cut(),
         "00:15.00",
         "00:18.00",
         "0.0s",
         true,
         "",
         std::nullopt,
         false,
         "",
         std::nullopt,
         false},
        {"four times",
         22.5,
         {},
         "Shot 06",
         "WIDE",
         Ink::text3(),
         "00:20.00",
         "00:25.00",
         "1.2s",
         false,
         "1.0\u00D7",
         0,
         false,
         "4\u00D7",
         3,
         true},
        {"one and a half", 22.5, [](ProjectSettings& s) { s.speeds[0].rate = 1.5; }, "Shot 06", "WIDE", Ink::text3(),
         "00:20.00", "00:25.00", "3.3s", false, "1.0\u00D7", 0, false, "1.5\u00D7", 1, true},
        {"last",
         27.5,
         {},
         "Shot 07",
         "WIDE",
         Ink::text3(),
         "00:25.00",
         "00:30.00",
         "5.0s",
         false,
         "1.0\u00D7",
         0,
         false,
         "1\u00D7",
         0,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShotSection& section = makeSection(mixedReel(c.tweak));
        selectAt(c.at);
        ASSERT_TRUE(section.showsShot());
        EXPECT_EQ(section.titleLabel()->text(), QString::fromUtf8(c.title));
        EXPECT_EQ(section.kindTag()->text(), QString::fromUtf8(c.tag));
        EXPECT_EQ(section.kindTag()->palette().color(QPalette::WindowText), c.tagColor);
        EXPECT_EQ(section.inValue()->text(), QString::fromUtf8(c.in));
        EXPECT_EQ(section.outValue()->text(), QString::fromUtf8(c.out));
        EXPECT_EQ(section.playsValue()->text(), QString::fromUtf8(c.plays));

        // A cut swaps the framing, speed and action blocks for the cut notice and the restore
        // button.
        EXPECT_EQ(section.cutNotice()->isVisible(), c.cut);
        EXPECT_EQ(section.restoreButton()->isVisible(), c.cut);
        EXPECT_EQ(section.framingBlock()->isVisible(), !c.cut);
        EXPECT_EQ(section.speedBlock()->isVisible(), !c.cut);
        EXPECT_EQ(section.actionRow()->isVisible(), !c.cut);
        // The rest of the face is hidden for a cut, so a cut case has nothing more to check.
        if (c.cut) continue;
        EXPECT_EQ(section.framingValue()->text(), QString::fromUtf8(c.framing));
        EXPECT_EQ(section.zoomChips()->selectedIndex(), c.zoomChip);
        EXPECT_EQ(section.zoomSlider()->isVisible(), c.fineZoom);
        EXPECT_EQ(section.followSwitch()->isVisible(), c.fineZoom);
        EXPECT_EQ(section.speedValue()->text(), QString::fromUtf8(c.speed));
        EXPECT_EQ(section.speedChips()->selectedIndex(), c.speedChip);
        EXPECT_EQ(section.joinButton()->isVisible(), c.join);
    }
}

TEST_F(ShotSectionFaces, ChipsReadAsTheirValuesAndCarryTheirNames) {
    ShotSection& section = makeSection();
    selectAt(7.5);
    // The chips read as their values, except the first zoom chip, which reads WIDE. The published
    // names always use the value with one decimal: zoom-1.0 for WIDE, and speed-4.0 for the chip
    // reading 4×.
    const QStringList zoomLabels{QStringLiteral("WIDE"), QStringLiteral("1.5\u00D7"), QStringLiteral("2.0\u00D7"),
                                 QStringLiteral("2.5\u00D7"), QStringLiteral("3.0\u00D7")};
    const QStringList speedLabels{QStringLiteral("1\u00D7"), QStringLiteral("1.5\u00D7"), QStringLiteral("2\u00D7"),
                                  QStringLiteral("4\u00D7"), QStringLiteral("8\u00D7")};
    const QStringList values{QStringLiteral("1.0"), QStringLiteral("1.5"), QStringLiteral("2.0"), QStringLiteral("2.5"),
                             QStringLiteral("3.0")};
    const QStringList speedValues{QStringLiteral("1.0"), QStringLiteral("1.5"), QStringLiteral("2.0"),
                                  QStringLiteral("4.0"), QStringLiteral("8.0")};
    // A chip's published frame must equal its rectangle in global coordinates: its top-left corner
    // mapped to the screen, at its own size.
    const auto published = [](const QString& name, const QWidget* widget) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(pivora::DemoAnchors::shared().frames().value(name),
                  QRectF(widget->mapToGlobal(QPoint(0, 0)), QSizeF(widget->size())));
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(section.zoomChips()->label(i), zoomLabels[i]);
        EXPECT_EQ(section.speedChips()->label(i), speedLabels[i]);
        published(QStringLiteral("zoom-") + values[i], section.zoomChips()->chip(i));
        published(QStringLiteral("speed-") + speedValues[i], section.speedChips()->chip(i));
    }
    published(QStringLiteral("cutShot"), section.cutButton());
    published(QStringLiteral("shotPanel"), &section);
}

}  // namespace
}  // namespace lumivid

namespace lumivid {
namespace {

class ShotSectionMotion : public test::PanelFixture {};

TEST_F(ShotSectionMotion, APickedShotComesDownFromTheTopUnlessMotionIsReduced) {
    // Each motion case sets the reduced-motion preference and says whether the face should slide.
    for (const test::MotionCase& c : test::kMotionCases) {
        SCOPED_TRACE(c.reduced);
        test::MotionSetting motion(c.reduced);
        openReel();
        // The section is built by hand on the stage window, so the test sets its geometry and
        // steps the clock itself.
        ShotSection section(model(), stage_.window());
        section.setGeometry(0, 0, 304, 400);
        stage_.show();
        selectAt(7.5);
        stage_.advance(48);
        // After 48 on the stage clock the face is caught partway. A y above 0 means it is still
        // coming down from the top. Every case must end with the face at rest at 0.
        const int midway = section.shotFace()->y();
        const QImage during = section.grab().toImage();
        settleMotion();
        EXPECT_EQ(midway < 0, c.slides) << midway;
        EXPECT_EQ(section.shotFace()->y(), 0);
        // Midway the face is still fading in: it differs from the face at rest.
        EXPECT_NE(during, section.grab().toImage());
    }
}

}  // namespace
}  // namespace lumivid
