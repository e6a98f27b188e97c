/*
 * Exercises the theme's small controls, most of them inside a test::Stage window. It covers the
 * capitals and letter tracking of TrackedLabel, how ValueSlider shows its value and how the
 * pointer and keys edit it, and how ChipRow lays out its chips, reports picks and slides its
 * selection pill. It also checks the typed ChipRowOf wrapper, the frames named controls publish to
 * the shared DemoAnchors registry, and MonoValue's fixed-width digits. Most tests walk a table of
 * cases under SCOPED_TRACE, so a failure names its case. Stage::advance moves animations on by the
 * given milliseconds before pixels or rectangles are read.
 */
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/chip_row.h"
#include "app/theme/chip_row_of.h"
#include "app/theme/ink.h"
#include "app/theme/mono_value.h"
#include "app/theme/switch_row.h"
#include "app/theme/tracked_label.h"
#include "app/theme/value_slider.h"
#include "pivora/demo_anchors.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::over;
using test::withAlpha;

// The ß case expects two letters back, so the shown caption may be longer than the text it was
// given.
TEST(TrackedLabelTest, ShowsTheCaptionInCapitals) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"Look", "LOOK"},
        {"Pointer smoothing", "POINTER SMOOTHING"},
        {"CAMERA", "CAMERA"},
        {"straße", "STRASSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TrackedLabel label(QString::fromUtf8(c.text), Ink::text3());
        EXPECT_EQ(label.shownText(), QString::fromUtf8(c.shown));
    }
    // Tracked out: each letter takes a few pixels more room than in the font's own spacing.
    QFont untracked = TrackedLabel::font();
    untracked.setLetterSpacing(QFont::AbsoluteSpacing, 0);
    const auto extra = [&](const QString& text) {
        return QFontMetricsF(TrackedLabel::font()).horizontalAdvance(text) -
               QFontMetricsF(untracked).horizontalAdvance(text);
    };
    // Subtracting the four-letter extra from the eight-letter one cancels any fixed amount and
    // leaves the spacing of four letters. For example, extras of 6 and 12 px give (12 - 6) / 4 =
    // 1.5 px per letter.
    const double perLetter = (extra("LOOKLOOK") - extra("LOOK")) / 4;
    EXPECT_GT(perLetter, 0.5);
    EXPECT_LT(perLetter, 3.0);
}

// The range is 0 to 100 in every case, so none of the values is clamped. The default format rounds
// to the nearest whole number (1.6 gives "2", 0.4 gives "0"), while a caller's format receives the
// raw value (0.6 × 100 gives "60%").
TEST(ValueSliderTest, ShowsTheValueWholeUnlessFormattedOtherwise) {
    const struct {
        const char* name;
        double value;
        ValueSlider::Format format;
        const char* shown;
    } cases[] = {
        {"rounds up", 1.6, {}, "2"},
        {"rounds down", 0.4, {}, "0"},
        {"whole", 24.0, {}, "24"},
        {"the caller's format", 0.6, [](double v) { return QString::asprintf("%.0f%%", v * 100); }, "60%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ValueSlider slider("Padding", 0, 100);
        // The first three cases pass an empty Format, and setFormat({}) is expected to keep the
        // whole-number display.
        slider.setFormat(c.format);
        slider.setValue(c.value);
        EXPECT_EQ(slider.shownValue(), QString::fromLatin1(c.shown));
    }
}

// The steps run in order on one slider and build on each other. A press at the track's centre in 0
// to 40 gives 20, and dragging 30 px past the end clamps to 40. Release leaves 40, one Left arrow
// lowers it by 0.4 to 39.6, and Home drops it to the minimum.
TEST(ValueSliderTest, DraggingAndKeysEditTheValueWithinTheRange) {
    test::Stage stage;
    auto* slider = new ValueSlider("Corners", 0, 40, stage.window());
    slider->setGeometry(20, 20, 220, slider->sizeHint().height());
    stage.show();
    QSignalSpy changes(slider, &ValueSlider::valueChanged);
    const QRectF track = slider->trackRect();
    const struct {
        const char* name;
        std::function<void()> act;
        double expected;
    } steps[] = {
        {"press at the middle", [&] { QTest::mousePress(slider, Qt::LeftButton, {}, track.center().toPoint()); }, 20.0},
        {"drag past the end",
         [&] { QTest::mouseMove(slider, QPoint(int(track.right()) + 30, int(track.center().y()))); }, 40.0},
        {"release", [&] { QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(int(track.right()) + 30, 5)); }, 40.0},
        {"left arrow", [&] { QTest::keyClick(slider, Qt::Key_Left); }, 39.6},
        {"home", [&] { QTest::keyClick(slider, Qt::Key_Home); }, 0.0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        // The tolerance is the value one pixel of track stands for. For example, a 200 px track
        // gives 40 / 200 = 0.2.
        EXPECT_NEAR(slider->value(), s.expected, 40.0 / track.width());
    }
    // The press, drag, arrow and Home each move the value, and release does not, so at least three
    // emissions are required.
    EXPECT_GE(changes.count(), 3);
    // The knob sits at the value's place along the track.
    slider->setValue(10);
    // 10 is a quarter of the way through 0 to 40, so the knob's centre sits a quarter of the
    // track's width from its left end.
    EXPECT_NEAR(slider->knobRect().center().x(), track.left() + track.width() / 4, 1e-6);
}

// The fixture builds rows 300 px wide at (20, 20) with their hinted height, parented to the
// stage's window. Anchors are optional and default to none.
class ChipRowTest : public ::testing::Test {
protected:
    ChipRow* makeRow(const QStringList& labels, const QStringList& anchors = {}) {
        auto* row = new ChipRow(stage.window());
        row->setOptions(labels, anchors);
        row->setGeometry(20, 20, 300, row->sizeHint().height());
        return row;
    }

    test::Stage stage;
};

TEST_F(ChipRowTest, ChipsShareTheWidthEqually) {
    const struct {
        const char* name;
        QStringList labels;
    } cases[] = {
        {"short texts", {"1x", "2x", "3x", "4x"}},
        {"uneven texts", {"Auto", "16:9", "9:16", "A very long option"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case deletes its row at the end, so every row is measured on its own.
        ChipRow* row = makeRow(c.labels);
        // Side by side across the whole row, whatever their texts: one width, one gap, a thin
        // margin at either end, and inside the row's height.
        const double width = row->chipRect(0).width();
        // The step from one chip's left edge to the next is the chip width plus the gap. It must
        // be larger than the width and less than 4 px larger.
        const double step = row->chipRect(1).left() - row->chipRect(0).left();
        EXPECT_GT(step, width) << "a gap between chips";
        EXPECT_LT(step, width + 4);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const QRectF chip = row->chipRect(i);
            EXPECT_DOUBLE_EQ(chip.width(), width);
            EXPECT_DOUBLE_EQ(chip.left(), row->chipRect(0).left() + i * step);
            EXPECT_EQ(chip.height(), row->chipRect(0).height());
            EXPECT_GT(chip.top(), 0.0);
            EXPECT_LT(chip.bottom(), row->height());
        }
        EXPECT_GT(row->chipRect(0).left(), 0.0);
        EXPECT_LT(row->chipRect(0).left(), 4.0);
        // The right margin is the row's 300 px width minus the last chip's right edge. For
        // example, chip 0 at x = 2 needs chip 3 to end at x = 298.
        EXPECT_NEAR(300 - row->chipRect(3).right(), row->chipRect(0).left(), 1e-9) << "the same margin at both ends";
        delete row;
    }
}

TEST_F(ChipRowTest, ClickingReportsThePickAndChangesNothingElse) {
    ChipRow* row = makeRow({"MP4", "GIF", "MOV"});
    stage.show();
    QSignalSpy picks(row, &ChipRow::picked);
    QWidget* chip = row->chip(1);
    // Near the chip's edge, away from its text: the whole chip is the hit area.
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_EQ(picks.count(), 1);
    EXPECT_EQ(picks.first().first().toInt(), 1);
    // A click only reports the index. The selection stays unset and no pill appears until the
    // caller sets one.
    EXPECT_FALSE(row->selectedIndex().has_value());
    EXPECT_TRUE(row->pillRect().isEmpty());
}

TEST_F(ChipRowTest, PillShowsOnlyForASelectionAmongTheOptions) {
    // The expected colours are composed like the control paints them: the canvas at 60% over the
    // stage's background for the trough, then the accent at 85% over that trough for the pill.
    const QColor trough = over(withAlpha(Ink::canvas(), 0.6), test::Stage::background());
    const QColor pill = over(withAlpha(Ink::accent(), 0.85), trough);
    const struct {
        const char* name;
        std::optional<int> selected;
        std::optional<int> shown;
    } cases[] = {
        {"none", std::nullopt, std::nullopt},
        {"the second", 1, 1},
        {"outside the options", 7, std::nullopt},
        {"negative", -1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChipRow* row = makeRow({"0.5x", "1x", "2x", "4x"});
        // Indices 7 and -1 fall outside the four options and must read back as no selection and
        // paint no pill.
        row->setSelectedIndex(c.selected);
        stage.show();
        // 1000 ms lets any pill animation settle before the pixels are read.
        stage.advance(1000);
        EXPECT_EQ(row->selectedIndex(), c.shown);
        for (int i = 0; i < 4; ++i) {
            const QRectF chip = row->chipRect(i);
            const QColor expected = (c.shown && *c.shown == i) ? pill : trough;
            // Sampling 3 px inside the chip's left edge at mid-height stays clear of the label's
            // text.
            EXPECT_COLOR_NEAR(stage.pixel(row, {chip.left() + 3, chip.center().y()}), expected, 3) << "chip " << i;
        }
        delete row;
    }
}

TEST_F(ChipRowTest, ChangingTheSelectionSlidesOnePill) {
    ChipRow* row = makeRow({"Wide", "Zoom", "Cut"});
    row->setSelectedIndex(0);
    stage.show();
    stage.advance(1000);
    row->setSelectedIndex(2);
    // After 48 ms of the slide from chip 0 to chip 2, the pill must be more than 5 px from both
    // ends. It moves as one pill of a chip's width, not by fading at each end.
    stage.advance(48);
    const QRectF moving = row->pillRect();
    EXPECT_GT(moving.left(), row->chipRect(0).left() + 5);
    EXPECT_LT(moving.left(), row->chipRect(2).left() - 5);
    EXPECT_NEAR(moving.width(), row->chipRect(0).width(), 1e-6);
    stage.advance(1000);
    EXPECT_DOUBLE_EQ(row->pillRect().left(), row->chipRect(2).left());
}

// ChipRowOf maps values to chips through the label function and selects by value. 2.0 is option 2,
// and QString::number(1.5) + "x" gives "1.5x". A click reports the value itself, and 3.0, which is
// not among the options, clears the selection.
TEST_F(ChipRowTest, TypedRowsPickOptions) {
    auto* row = new ChipRowOf<double>(stage.window());
    std::vector<double> picked;
    row->setOptions({1.0, 1.5, 2.0}, [](double rate) { return QString::number(rate) + "x"; });
    row->onPick([&](double rate) { picked.push_back(rate); });
    row->setGeometry(10, 10, 240, 28);
    row->setSelected(2.0);
    stage.show();
    EXPECT_EQ(row->selectedIndex(), 2);
    EXPECT_EQ(row->label(1), "1.5x");
    QTest::mouseClick(row->chip(1), Qt::LeftButton);
    EXPECT_EQ(picked, std::vector<double>{1.5});
    row->setSelected(3.0);
    EXPECT_FALSE(row->selectedIndex().has_value());
}

// DemoAnchors::shared() is one registry for the whole process, so the test counts its frames first
// and checks for exactly three more rather than an absolute size.
TEST(SharedAnchorsTest, NamedControlsPublishTheirOwnFrames) {
    test::Stage stage;
    auto& anchors = pivora::DemoAnchors::shared();
    auto* chips = new ChipRow(stage.window());
    chips->setOptions({"1x", "2x"}, {"controls-speed-1", "controls-speed-2"});
    chips->setGeometry(10, 10, 200, 28);
    auto* unnamedChips = new ChipRow(stage.window());
    unnamedChips->setOptions({"a", "b"});
    unnamedChips->setGeometry(10, 50, 200, 28);
    auto* named = new SwitchRow("Countdown", QString("controls-countdown"), stage.window());
    named->setGeometry(10, 90, 200, 22);
    auto* unnamed = new SwitchRow("Sound", std::nullopt, stage.window());
    unnamed->setGeometry(10, 120, 200, 22);
    const auto before = anchors.frames().size();
    stage.show();

    const struct {
        const char* id;
        QWidget* widget;
    } cases[] = {
        {"controls-speed-1", chips->chip(0)},
        {"controls-speed-2", chips->chip(1)},
        {"controls-countdown", named},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(anchors.frames().contains(c.id));
        // A published frame is in global coordinates: the widget's origin mapped to the screen
        // plus its size.
        EXPECT_EQ(anchors.frames().value(c.id),
                  QRectF(QPointF(c.widget->mapToGlobal(QPoint(0, 0))), QSizeF(c.widget->size())));
    }
    EXPECT_EQ(anchors.frames().size(), before + 3) << "controls without a name register nothing";
}

// "00:00.0" and "11:11.1" differ only in digits, so an unchanged size hint together with a
// fixed-pitch font shows the digits keep their width.
TEST(MonoValueTest, DigitsKeepTheirWidth) {
    MonoValue value("00:00.0", 11.5, Ink::text2());
    const int width = value.sizeHint().width();
    value.setText("11:11.1");
    EXPECT_EQ(value.sizeHint().width(), width);
    EXPECT_TRUE(QFontInfo(value.font()).fixedPitch());
}

}  // namespace
}  // namespace lumivid
