/*
 * Tests the side panel's pointer section against small reels built by SectionFixture from pointer
 * samples, clicks and a possibly spoiled events log. The tests cover which face the panel shows
 * (notice, enabled rows, click count), how its sliders word stored values, that each control
 * writes one field as a single undo step, and what its rendered pictures show. Each case builds
 * its own fixture and panel, so no state carries from one case to the next except in the
 * slider-wording test, which reuses one panel while rewriting the settings.
 */
#include "app/editor_window/pointer_panel.h"

#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/editor_window/notice_row.h"
#include "app/theme/mono_value.h"
#include "app/theme/panel_slider_row.h"
#include "app/theme/switch_row.h"
#include "pivora/demo_anchors.h"
#include "panel_picture.h"
#include "section_content_fixture.h"

namespace lumivid {
namespace {

using test::ReelContents;
using test::SectionFixture;

// Three samples and three clicks; the tests rely only on the counts and on whether a list is
// empty, e.g. kClicks gives the "3" shown as the click count.
const std::vector<RecordingEvents::Row> kPath{{0.0, 0.1, 0.1}, {0.5, 0.4, 0.3}, {1.0, 0.6, 0.5}};
const std::vector<RecordingEvents::Row> kClicks{{0.4, 0.4, 0.3}, {2.0, 0.5, 0.5}, {4.1, 0.2, 0.7}};

// The notice appears when there are no pointer samples, when the desktop drew the pointer in, or
// when the log is spoiled; in a spoiled case the count reads "0" though kClicks holds three, since
// no click from the log was used.
TEST(PointerPanelTest, TheFaceFollowsWhetherTheReelHasPointerSamples) {
    struct Case {
        const char* name;
        std::vector<RecordingEvents::Row> cursor;
        std::vector<RecordingEvents::Row> clicks;
        bool notice;
        const char* clicksShown;
        bool pointerInPicture = false;
        // Why the notice says there is no pointer: not a recording of ours, or a desktop that
        // kept the pointer's place to itself.
        const char* why = "Recordings made in Lumivid include it.";
        // Left empty for cases whose log stays as written; otherwise it is given the log's path to
        // spoil it.
        std::function<void(const std::filesystem::path&)> spoilLog = {};
    };
    // A pointer log past its cap (its size alone tells), a folder in its place, and garbage.
    const auto tooLarge = [](const std::filesystem::path& log) {
        // 129 × 1024 × 1024 bytes is just past the 128 MB cap the notice names; resize_file pads
        // with zeros, so only the size can be judged.
        std::filesystem::resize_file(log, 129ull * 1024 * 1024);
    };
    const auto unreadable = [](const std::filesystem::path& log) {
        // The log's path now names a folder, so it exists but cannot be opened as a file.
        std::filesystem::remove(log);
        std::filesystem::create_directory(log);
    };
    const auto damaged = [](const std::filesystem::path& log) {
        // The cursor array is never closed, so the JSON cannot be parsed.
        test::writeFile(log, "{\"version\": 1, \"cursor\": [");
    };
    const Case cases[] = {
        {"clicks without samples", {}, kClicks, true, "3"},
        {"samples without clicks", kPath, {}, false, "0"},
        {"samples and clicks", kPath, kClicks, false, "3"},
        {"recorded where the desktop drew the pointer in", {}, {}, true, "0", true,
         "your desktop drew the pointer into the recording and didn’t tell Lumivid where it was"},
        // A log that is there but cannot be used says so, and why: the video did have one.
        {"a log larger than its cap", kPath, kClicks, true, "0", false,
         "The clicks were not used: events.json is larger than 128 MB", tooLarge},
        {"a log that cannot be read", kPath, kClicks, true, "0", false,
         "The clicks were not used: events.json cannot be read", unreadable},
        {"a damaged log", kPath, kClicks, true, "0", false, "The clicks were not used: events.json is damaged",
         damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Designated initializers must follow ReelContents' field order.
        SectionFixture fixture({}, ReelContents{.cursor = c.cursor,
                                                .clicks = c.clicks,
                                                .pointerInPicture = c.pointerInPicture,
                                                .spoilLog = c.spoilLog});
        auto* panel = new PointerPanel(*fixture.model);
        fixture.place(panel);
        // A panel that never made a notice counts as showing none.
        EXPECT_EQ(panel->notice() != nullptr && panel->notice()->isVisible(), c.notice);
        if (c.notice) {
            EXPECT_TRUE(panel->notice()->text().contains(QString::fromUtf8(c.why))) << panel->notice()->text().toStdString();
        }
        // The rows are there either way; without samples they are shown but cannot be used.
        EXPECT_TRUE(panel->rows()->isVisible());
        // Rows are disabled exactly when the notice is shown.
        EXPECT_EQ(panel->rows()->isEnabled(), !c.notice);
        for (QWidget* row : std::initializer_list<QWidget*>{panel->showPointer(), panel->sizeSlider(),
                                                             panel->smoothingSlider(), panel->ripple()}) {
            EXPECT_EQ(row->isEnabled(), !c.notice);
        }
        EXPECT_EQ(panel->clicks()->text(), c.clicksShown);
        // A pointer the desktop drew in is none of ours, and has no ripples: the switches say
        // so, while what is stored stays as it was.
        EXPECT_EQ(panel->showPointer()->isChecked(), !c.pointerInPicture);
        EXPECT_EQ(panel->ripple()->isChecked(), !c.pointerInPicture);
        EXPECT_TRUE(fixture.model->settings().showCursor);
        EXPECT_TRUE(fixture.model->settings().clickRipple);
        EXPECT_TRUE(pivora::DemoAnchors::shared().frames().contains(QStringLiteral("showPointer")));
    }
}

// With clicks but no samples the rows are disabled, so neither a click nor a drag may change the
// default settings or leave an undo step.
TEST(PointerPanelTest, DisabledRowsIgnoreClicks) {
    SectionFixture fixture({}, ReelContents{.clicks = kClicks});
    auto* panel = new PointerPanel(*fixture.model);
    fixture.place(panel);
    QTest::mouseClick(panel->showPointer(), Qt::LeftButton);
    test::dragSlider(*panel->sizeSlider(), {0.1, 0.9});
    EXPECT_EQ(fixture.model->settings(), ProjectSettings{});
    EXPECT_FALSE(fixture.model->canUndo());
}

TEST(PointerPanelTest, SlidersShowTheStoredValueInTheirOwnWords) {
    struct Case {
        double size;
        double smoothing;
        const char* sizeShown;
        const char* smoothingShown;
    };
    const Case cases[] = {
        {1.4, 0.6, "1.4×", "60%"},   {0.6, 0.049, "0.6×", "Off"}, {3.0, 0.05, "3.0×", "5%"},
        {2.26, 1.0, "2.3×", "100%"}, {1.0, 0.29, "1.0×", "28%"},  {4.5, 0.0, "4.5×", "Off"},
    };
    SectionFixture fixture({}, ReelContents{.cursor = kPath});
    auto* panel = new PointerPanel(*fixture.model);
    fixture.place(panel);
    for (const Case& c : cases) {
        // The same panel is reused, so it must follow each write to the model.
        test::writeSettings(*fixture.model, test::settingsWith([&](ProjectSettings& s) {
            s.cursorSize = c.size;
            s.cursorSmoothing = c.smoothing;
        }));
        EXPECT_EQ(panel->sizeSlider()->shownValue(), QString::fromUtf8(c.sizeShown)) << c.size;
        EXPECT_EQ(panel->smoothingSlider()->shownValue(), c.smoothingShown) << c.smoothing;
        // A value outside the slider's range is shown, never clamped into it.
        EXPECT_EQ(fixture.model->settings().cursorSize, c.size);
    }
}

// A fresh fixture per case starts the undo stack empty; one undo that restores the defaults and
// leaves nothing more to undo proves the control wrote exactly one step, even for a drag through
// several points.
TEST(PointerPanelTest, EachControlWritesItsOwnFieldAsOneUndoStep) {
    struct Case {
        const char* control;
        std::function<void(PointerPanel&)> use;
        std::function<void(ProjectSettings&)> expected;
    };
    const Case cases[] = {
        {"Show pointer", [](PointerPanel& p) { QTest::mouseClick(p.showPointer(), Qt::LeftButton); },
         [](ProjectSettings& s) { s.showCursor = false; }},
        {"Ripple on click", [](PointerPanel& p) { QTest::mouseClick(p.ripple(), Qt::LeftButton); },
         [](ProjectSettings& s) { s.clickRipple = false; }},
        {"Size", [](PointerPanel& p) { test::dragSlider(*p.sizeSlider(), {0.2, 0.5, 1.0}); },
         [](ProjectSettings& s) { s.cursorSize = 3.0; }},
        {"Smoothing", [](PointerPanel& p) { test::dragSlider(*p.smoothingSlider(), {0.5, 0.0}); },
         [](ProjectSettings& s) { s.cursorSmoothing = 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        SectionFixture fixture({}, ReelContents{.cursor = kPath});
        auto* panel = new PointerPanel(*fixture.model);
        fixture.place(panel);
        c.use(*panel);
        EXPECT_EQ(fixture.model->settings(), test::settingsWith(c.expected));
        ASSERT_TRUE(fixture.model->canUndo());
        fixture.model->undo();
        EXPECT_EQ(fixture.model->settings(), ProjectSettings{});
        EXPECT_FALSE(fixture.model->canUndo());
    }
}

// Hiding the pointer must leave size editable and keep the tuned smoothing and ripple through
// hiding and showing again.
TEST(PointerPanelTest, HidingThePointerKeepsTheOtherRowsEditable) {
    const ProjectSettings tuned = test::settingsWith([](ProjectSettings& s) {
        s.cursorSize = 2.0;
        s.cursorSmoothing = 0.3;
        s.clickRipple = false;
    });
    SectionFixture fixture(tuned, ReelContents{.cursor = kPath});
    auto* panel = new PointerPanel(*fixture.model);
    fixture.place(panel);
    QTest::mouseClick(panel->showPointer(), Qt::LeftButton);
    ProjectSettings hidden = tuned;
    hidden.showCursor = false;
    EXPECT_EQ(fixture.model->settings(), hidden);
    EXPECT_TRUE(panel->sizeSlider()->isEnabled());
    test::dragSlider(*panel->sizeSlider(), {0.5, 0.0});
    // A drag to the track's start stores 0.6, the low end of the size range.
    EXPECT_EQ(fixture.model->settings().cursorSize, 0.6);
    QTest::mouseClick(panel->showPointer(), Qt::LeftButton);
    EXPECT_TRUE(fixture.model->settings().showCursor);
    EXPECT_EQ(fixture.model->settings().cursorSmoothing, 0.3);
    EXPECT_FALSE(fixture.model->settings().clickRipple);
    fixture.saveShot("pointer-panel-hidden.png");
}

// Pictures of the section, and what each must show: each switch's knob on the side of its
// stored value, each slider's knob where its value stands; without pointer samples the notice
// above the same rows, drawn dimmed. Nothing reaches past the side panel's margins.
TEST(PointerPanelTest, PicturesShowTheStoredValuesAndDimTheRowsWithoutSamples) {
    struct Case {
        const char* file;
        ReelContents contents;
        bool showCursor;
        bool samples;
    };
    const Case cases[] = {
        {"pointer-panel.png", {.cursor = kPath, .clicks = kClicks}, true, true},
        {"pointer-panel-pointer-hidden.png", {.cursor = kPath, .clicks = kClicks}, false, true},
        {"pointer-panel-no-data.png", {.clicks = kClicks}, true, false},
        // The desktop drew the pointer into the picture: no pointer of ours, no ripple, whatever
        // is stored.
        {"pointer-panel-in-picture.png", {.pointerInPicture = true}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Only showCursor varies; clickRipple keeps its default, which is on.
        const ProjectSettings settings = test::settingsWith([&](ProjectSettings& s) { s.showCursor = c.showCursor; });
        SectionFixture fixture(settings, c.contents);
        auto* panel = new PointerPanel(*fixture.model);
        fixture.place(panel);
        // Moves the stage's hand-driven clock 1000 forward so fades and slides end before the
        // picture is grabbed.
        fixture.stage.advance(1000);
        fixture.saveShot(c.file);

        const test::PanelPicture picture(fixture);
        // Any pixel that stands out from the background outside the panel means something was
        // drawn past it.
        EXPECT_EQ(picture.inkOutside(panel), 0) << "drawn past the panel";
        const bool ours = !c.contents.pointerInPicture;
        // A switch is drawn on only when the pointer is ours and its stored flag is true.
        test::expectSwitchShows(picture, panel->showPointer(), ours && settings.showCursor);
        test::expectSwitchShows(picture, panel->ripple(), ours && settings.clickRipple);
        test::expectSliderShows(picture, panel->sizeSlider());
        test::expectSliderShows(picture, panel->smoothingSlider());
        // More than 10 pixels standing out means the click count was drawn.
        EXPECT_GT(picture.ink(panel->clicks()), 10) << "the number of clicks";
        // The knobs are white on rows that can be used, grey on dimmed ones.
        for (SwitchRow* row : {panel->showPointer(), panel->ripple()}) {
            const QRectF track = row->trackRect();
            // The knob is read on the track's middle row; right + 1 includes the track's last
            // column, since the search stops before `to`.
            const auto knob = picture.knob(row, track.center().y(), track.left(), track.right() + 1);
            ASSERT_TRUE(knob.has_value());
            if (c.samples) {
                // Usable rows draw the knob near white (lightness above 240); dimmed rows draw it
                // below 160.
                EXPECT_GT(knob->colour.lightness(), 240) << row->text().toStdString();
            } else {
                EXPECT_LT(knob->colour.lightness(), 160) << row->text().toStdString();
            }
        }
        // The checks below apply only to reels without samples, where the notice is shown.
        if (c.samples) continue;
        ASSERT_NE(panel->notice(), nullptr);
        EXPECT_GT(picture.ink(panel->notice()), 400) << "the notice's symbol and its lines of text";
        // The notice's bottom edge may not fall below the top of the rows, so the two never
        // overlap.
        EXPECT_LE(picture.onStage(panel->notice()).bottom(), picture.onStage(panel->rows()).top())
            << "the notice above the rows";
    }
}

}  // namespace
}  // namespace lumivid
