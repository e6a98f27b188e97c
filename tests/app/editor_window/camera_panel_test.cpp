/*
 * Tests the camera panel through SectionFixture, which builds a model from the given settings and
 * reel contents, places the panel on a stage, and offers a clock, saves and screenshots. The first
 * two tests pin how the panel picks one of four faces from the project's flags and the camera
 * file, and that the file is looked for only when the panel is built. The middle tests drive each
 * control and check that it writes one settings field as a single undo step, and that the readouts
 * follow what is stored. The last test checks rendered pictures through PanelPicture, which
 * measures ink and colour inside or outside given widgets.
 */
#include "app/editor_window/camera_panel.h"

#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "app/editor_window/camera_corner_picker.h"
#include "app/editor_window/notice_row.h"
#include "app/theme/mono_value.h"
#include "app/theme/panel_slider_row.h"
#include "app/theme/switch_row.h"
#include "panel_picture.h"
#include "section_content_fixture.h"

namespace lumivid {
namespace {

using test::ReelContents;
using test::SectionFixture;

// Reel contents under which the panel shows its controls: the project flag is set and the camera
// file is present.
const ReelContents kWithCamera{.hasCamera = true, .cameraFile = true};

// The project's flags, then the camera file, choose the face: a reel recorded with the camera
// switched on but none found says so, rather than asking to turn the camera on.
TEST(CameraPanelTest, TheProjectFlagThenTheCameraFileChooseTheFace) {
    struct Case {
        bool hasCamera;
        bool cameraFile;
        bool cameraNotFound;
        CameraPanel::Face face;
    };
    // The project's hasCamera flag decides first: with it off, a present camera file still gives
    // noCamera, and only cameraNotFound turns that into its own notice. With the flag on, the file
    // alone picks between cameraMissing and controls.
    const Case cases[] = {
        // clang-format off
        {false, false, false, CameraPanel::Face::noCamera},
        {false, true, false, CameraPanel::Face::noCamera},
        {false, false, true, CameraPanel::Face::cameraNotFound},
        {true, false, false, CameraPanel::Face::cameraMissing},
        {true, true, false, CameraPanel::Face::controls},
        // clang-format on
    };
    for (const Case& c : cases) {
        // The three flags print as digits, so a failing row reads, for example, "110".
        SCOPED_TRACE(testing::Message() << c.hasCamera << c.cameraFile << c.cameraNotFound);
        SectionFixture fixture(
            {}, ReelContents{.hasCamera = c.hasCamera, .cameraFile = c.cameraFile, .cameraNotFound = c.cameraNotFound});
        auto* panel = new CameraPanel(*fixture.model);
        // Visibility is checked only after placing, because a widget that was never shown reports
        // isVisible() as false whatever its face.
        fixture.place(panel);
        EXPECT_EQ(panel->face(), c.face);
        // Each face shows exactly one of the notices or the control set, and nothing of the
        // others.
        EXPECT_EQ(panel->noCameraNotice()->isVisible(), c.face == CameraPanel::Face::noCamera);
        EXPECT_EQ(panel->notFoundNotice()->isVisible(), c.face == CameraPanel::Face::cameraNotFound);
        EXPECT_EQ(panel->missingNotice()->isVisible(), c.face == CameraPanel::Face::cameraMissing);
        EXPECT_EQ(panel->showCamera()->isVisible(), c.face == CameraPanel::Face::controls);
        EXPECT_EQ(panel->corners()->isVisible(), c.face == CameraPanel::Face::controls);
    }
}

// The camera movie is looked for once, as the reel opens: a settings change (every slider step)
// reads no disk, so a movie that goes later shows as missing when the reel is opened again.
TEST(CameraPanelTest, TheCameraFileIsLookedForAsTheReelOpensNotAtEachChange) {
    SectionFixture fixture({}, kWithCamera);
    auto* panel = new CameraPanel(*fixture.model);
    fixture.place(panel);
    const std::filesystem::path camera = fixture.model->project().cameraURL();
    // The file goes after the panel is built; the settings write that follows must not make the
    // panel look again, so the face stays on controls.
    std::filesystem::remove(camera);
    test::writeSettings(*fixture.model, test::settingsWith([](ProjectSettings& s) { s.padding = 0.1; }));
    EXPECT_EQ(panel->face(), CameraPanel::Face::controls);
    EXPECT_TRUE(panel->showCamera()->isVisible());

    // A second fixture with the flag set but no file stands for opening the reel again after the
    // movie has gone.
    SectionFixture reopened({}, ReelContents{.hasCamera = true});
    auto* missing = new CameraPanel(*reopened.model);
    reopened.place(missing);
    EXPECT_EQ(missing->face(), CameraPanel::Face::cameraMissing);
    EXPECT_FALSE(missing->showCamera()->isVisible());
    // Bringing the file back and writing settings still leaves cameraMissing, because no settings
    // change reads the disk.
    test::writeFile(reopened.model->project().cameraURL(), "back");
    test::writeSettings(*reopened.model, ProjectSettings{});
    EXPECT_EQ(missing->face(), CameraPanel::Face::cameraMissing);
}

TEST(CameraPanelTest, EachControlWritesItsOwnFieldAsOneUndoStepEvenWithTheBubbleHidden) {
    struct Case {
        const char* control;
        std::function<void(CameraPanel&)> use;
        std::function<void(ProjectSettings&)> expected;
    };
    // Bottom-right has no row: as the next test shows, clicking it on default settings writes
    // nothing.
    const Case cases[] = {
        {"Show camera", [](CameraPanel& p) { QTest::mouseClick(p.showCamera(), Qt::LeftButton); },
         [](ProjectSettings& s) { s.showCamera = true; }},
        {"ROUNDED chip",
         [](CameraPanel& p) { QTest::mouseClick(p.shapes()->chip(1), Qt::LeftButton); },
         [](ProjectSettings& s) { s.camShape = CamShape::rounded; }},
        {"Size", [](CameraPanel& p) { test::dragSlider(*p.sizeSlider(), {0.3, 1.0}); },
         [](ProjectSettings& s) { s.camSize = 0.4; }},
        {"top-left dot",
         [](CameraPanel& p) { QTest::mouseClick(p.corners()->dot(CamCorner::topLeft), Qt::LeftButton); },
         [](ProjectSettings& s) { s.camCorner = CamCorner::topLeft; }},
        {"top-right dot",
         [](CameraPanel& p) { QTest::mouseClick(p.corners()->dot(CamCorner::topRight), Qt::LeftButton); },
         [](ProjectSettings& s) { s.camCorner = CamCorner::topRight; }},
        {"bottom-left dot",
         [](CameraPanel& p) { QTest::mouseClick(p.corners()->dot(CamCorner::bottomLeft), Qt::LeftButton); },
         [](ProjectSettings& s) { s.camCorner = CamCorner::bottomLeft; }},
    };
    // Every row starts with the camera switched off, so each control must write its field even
    // with the bubble hidden; the Show camera click is the one row that flips it on.
    const ProjectSettings hidden = test::settingsWith([](ProjectSettings& s) { s.showCamera = false; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        SectionFixture fixture(hidden, kWithCamera);
        auto* panel = new CameraPanel(*fixture.model);
        fixture.place(panel);
        c.use(*panel);
        // The expected settings are the starting ones with only this control's field changed, so a
        // control that also touched another field fails here.
        ProjectSettings expected = hidden;
        c.expected(expected);
        EXPECT_EQ(fixture.model->settings(), expected);
        ASSERT_TRUE(fixture.model->canUndo());
        // One undo returning to the starting settings, with nothing left to undo, proves the whole
        // interaction was recorded as a single step.
        fixture.model->undo();
        EXPECT_EQ(fixture.model->settings(), hidden);
        EXPECT_FALSE(fixture.model->canUndo());
    }
}

TEST(CameraPanelTest, TheCurrentCornerClickedAgainChangesNothing) {
    SectionFixture fixture({}, kWithCamera);
    auto* panel = new CameraPanel(*fixture.model);
    fixture.place(panel);
    // Bottom-right is the corner in default settings, so this click repeats the current choice.
    QTest::mouseClick(panel->corners()->dot(CamCorner::bottomRight), Qt::LeftButton);
    EXPECT_EQ(fixture.model->settings(), ProjectSettings{});
    EXPECT_FALSE(fixture.model->canUndo());
    // Even a second later no save has been queued, so the repeated choice writes nothing at all.
    fixture.harness.clock.advance(1000);
    EXPECT_TRUE(fixture.harness.saves.empty());
}

TEST(CameraPanelTest, SizeAndCornerReadAsTheyAreStored) {
    struct Case {
        double size;
        CamCorner corner;
        const char* sizeShown;
        const char* cornerShown;
    };
    // The 0.29 row expects "28%", so the readout is not rounded to the nearest percent: 0.29 is
    // held as a double just below it, and 100 times it comes to 28.999…, not 29.
    const Case cases[] = {
        {0.24, CamCorner::bottomRight, "24%", "Bottom right"},
        {0.12, CamCorner::topLeft, "12%", "Top left"},
        {0.4, CamCorner::topRight, "40%", "Top right"},
        {0.29, CamCorner::bottomLeft, "28%", "Bottom left"},
        {0.5, CamCorner::bottomLeft, "50%", "Bottom left"},
    };
    // One panel serves every row, so each settings write must refresh the slider text, the corner
    // name and the chosen dot in place.
    SectionFixture fixture({}, kWithCamera);
    auto* panel = new CameraPanel(*fixture.model);
    fixture.place(panel);
    for (const Case& c : cases) {
        test::writeSettings(*fixture.model, test::settingsWith([&](ProjectSettings& s) {
            s.camSize = c.size;
            s.camCorner = c.corner;
        }));
        EXPECT_EQ(panel->sizeSlider()->shownValue(), c.sizeShown);
        EXPECT_EQ(panel->cornerName()->text(), c.cornerShown);
        EXPECT_EQ(panel->corners()->current(), c.corner);
    }
}

TEST(CameraPanelTest, DotsNameTheirCornersAndTheChosenOneIsFilled) {
    const std::pair<CamCorner, const char*> tips[] = {{CamCorner::topLeft, "Top left"},
                                                      {CamCorner::topRight, "Top right"},
                                                      {CamCorner::bottomLeft, "Bottom left"},
                                                      {CamCorner::bottomRight, "Bottom right"}};
    SectionFixture fixture({}, kWithCamera);
    auto* panel = new CameraPanel(*fixture.model);
    fixture.place(panel);
    QTest::mouseClick(panel->corners()->dot(CamCorner::topLeft), Qt::LeftButton);
    // The fills are read a second after the click, and exactly 1 or 0 is expected.
    fixture.stage.advance(1000);
    for (const auto& [corner, tip] : tips) {
        EXPECT_EQ(panel->corners()->dot(corner)->toolTip(), tip);
        EXPECT_DOUBLE_EQ(panel->corners()->fill(corner), corner == CamCorner::topLeft ? 1.0 : 0.0) << tip;
    }
    // The dot sits in its corner of the miniature frame, 8 in from both edges.
    const QRect box = panel->corners()->rect();
    const QRect topLeft = panel->corners()->dot(CamCorner::topLeft)->geometry();
    const QRect bottomRight = panel->corners()->dot(CamCorner::bottomRight)->geometry();
    EXPECT_EQ(topLeft.topLeft(), QPoint(8, 8));
    EXPECT_EQ(box.bottomRight() - bottomRight.bottomRight(), QPoint(8, 8));
}

// Pictures of each face, and what each must show: the controls with the stored shape, size and
// corner in the accent and the switch on; or only the notice that stands in for them, with
// nothing of the hidden controls drawn. Nothing reaches past the side panel's margins.
TEST(CameraPanelTest, PicturesShowTheStoredChoicesOrOnlyTheNotice) {
    struct Case {
        const char* file;
        ReelContents contents;
        std::function<void(ProjectSettings&)> settings;
        CameraPanel::Face face;
    };
    const Case cases[] = {
        {"camera-panel-circle.png", kWithCamera, [](ProjectSettings&) {}, CameraPanel::Face::controls},
        {"camera-panel-rounded-top-left.png", kWithCamera,
         [](ProjectSettings& s) {
             s.camShape = CamShape::rounded;
             s.camCorner = CamCorner::topLeft;
             s.camSize = 0.33;
         },
         CameraPanel::Face::controls},
        {"camera-panel-no-camera.png", {}, [](ProjectSettings&) {}, CameraPanel::Face::noCamera},
        {"camera-panel-camera-not-found.png",
         {.cameraNotFound = true},
         [](ProjectSettings&) {},
         CameraPanel::Face::cameraNotFound},
        {"camera-panel-file-missing.png",
         {.hasCamera = true},
         [](ProjectSettings&) {},
         CameraPanel::Face::cameraMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ProjectSettings settings = test::settingsWith(c.settings);
        // The stage is 304 by 340, the size at which the panel's ink must stay inside its margins.
        SectionFixture fixture(settings, c.contents, {304, 340});
        auto* panel = new CameraPanel(*fixture.model);
        fixture.place(panel);
        fixture.stage.advance(1000);
        // The shot is saved before the face is checked, so a picture exists even for a failing
        // row.
        fixture.saveShot(c.file);
        ASSERT_EQ(panel->face(), c.face);

        const test::PanelPicture picture(fixture);
        EXPECT_EQ(picture.inkOutside(panel), 0) << "drawn past the panel";
        if (c.face != CameraPanel::Face::controls) {
            // Of the three notices, the one matching the face is the only widget that may carry
            // ink.
            NoticeRow* notice = c.face == CameraPanel::Face::noCamera         ? panel->noCameraNotice()
                                : c.face == CameraPanel::Face::cameraNotFound ? panel->notFoundNotice()
                                                                              : panel->missingNotice();
            EXPECT_FALSE(notice->text().isEmpty());
            EXPECT_EQ(notice->text().contains(QStringLiteral("Turn the camera on")),
                      c.face == CameraPanel::Face::noCamera)
                << "only a reel recorded with the camera off asks to turn it on";
            // The bar is "the recording bar" wherever a text names it.
            EXPECT_FALSE(notice->text().contains(QStringLiteral("capsule")));
            if (c.face == CameraPanel::Face::noCamera) {
                EXPECT_TRUE(notice->text().contains(QStringLiteral("in the recording bar")));
            }
            // More than 400 inked pixels means both the symbol and its text lines were drawn, not
            // only a fragment.
            EXPECT_GT(picture.ink(notice), 400) << "the notice's symbol and its lines of text";
            EXPECT_EQ(picture.inkOutside(notice), 0) << "something besides the notice";
            continue;
        }
        test::expectSwitchShows(picture, panel->showCamera(), settings.showCamera);
        const auto& shapes = panel->shapes()->options();
        // The chip expected to be chosen is the position of the stored shape among the chip
        // options.
        test::expectChipChosen(picture, panel->shapes(),
                               int(std::find(shapes.begin(), shapes.end(), settings.camShape) - shapes.begin()));
        test::expectSliderShows(picture, panel->sizeSlider());
        EXPECT_DOUBLE_EQ(panel->sizeSlider()->value(), settings.camSize);
        EXPECT_GT(picture.ink(panel->cornerName()), 40) << "the corner's name";
        for (const CamCorner corner :
             {CamCorner::topLeft, CamCorner::topRight, CamCorner::bottomLeft, CamCorner::bottomRight}) {
            QAbstractButton* dot = panel->corners()->dot(corner);
            // Each dot is judged by how coloured its centre pixel is: the stored corner at or
            // above the coloured threshold, the other three at or below the grey one.
            const int colour = test::chroma(picture.at(dot, QRectF(dot->rect()).center()));
            if (corner == settings.camCorner) {
                EXPECT_GE(colour, test::PanelPicture::coloured) << dot->toolTip().toStdString() << " filled";
            } else {
                EXPECT_LE(colour, test::PanelPicture::grey) << dot->toolTip().toStdString() << " empty";
            }
        }
    }
}

}  // namespace
}  // namespace lumivid
