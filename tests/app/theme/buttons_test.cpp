/*
 * Checks the themed buttons (DarkButton, SwitchRow, HoverButton, PressScaleButton) by what they
 * measure and paint. Each test puts widgets on a test::Stage window, shows it, drives the pointer
 * with QTest, and then advances the stage's clock so hover and press animations reach a known
 * point. It then samples pixels and compares them with colours built by laying withAlpha inks over
 * the stage background. Widgets are parented to the stage window and deleted at the end of each
 * case, so no case leaves a button under the next one.
 */
#include <QFontMetricsF>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "app/theme/dark_button.h"
#include "app/theme/fonts.h"
#include "app/theme/hover_button.h"
#include "app/theme/ink.h"
#include "app/theme/press_scale_button.h"
#include "app/theme/switch_row.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using Kind = DarkButtonStyle::Kind;
using Size = DarkButtonStyle::Size;
using test::over;
using test::withAlpha;

// The states a test puts a DarkButton in before sampling it.
enum class Pose { rest, hover, pressed, disabled };

class ButtonTest : public ::testing::Test {
protected:
    // Parents the button to the stage window, puts it at (40, 40) and gives it exactly its size
    // hint, so pixel offsets in tests are relative to the button's own top left.
    DarkButton* place(const QString& text, DarkButtonStyle style) {
        auto* button = new DarkButton(text, style, stage.window());
        button->move(40, 40);
        button->resize(button->sizeHint());
        return button;
    }

    // Pressed moves the pointer onto the centre before pressing, so hover is engaged as it would
    // be with a real click. Every pose, rest included, then advances 1000 ms so any easing has
    // finished before pixels are read.
    void pose(DarkButton* button, Pose pose) {
        const QPoint centre = button->rect().center();
        switch (pose) {
            case Pose::rest: break;
            case Pose::hover: QTest::mouseMove(button, centre); break;
            case Pose::pressed:
                QTest::mouseMove(button, centre);
                QTest::mousePress(button, Qt::LeftButton, {}, centre);
                break;
            case Pose::disabled: button->setEnabled(false); break;
        }
        stage.advance(1000);
    }

    test::Stage stage;
};

// Height is fixed by the size alone, while width is the label's advance plus padding on both
// sides, within one pixel. For a regular button that is 30 high and the text width plus 28, for
// both the short and the long label.
TEST_F(ButtonTest, SizeFollowsTheLabelAndTheSize) {
    const struct {
        const char* name;
        Size size;
        Kind kind;
        int height;
        double padding;
        double textSize;
        QFont::Weight weight;
    } cases[] = {
        {"regular secondary", Size::regular, Kind::secondary, 30, 14, 12.5, QFont::DemiBold},
        {"small secondary", Size::small, Kind::secondary, 24, 10, 11.5, QFont::DemiBold},
        {"regular quiet", Size::regular, Kind::quiet, 30, 14, 12.5, QFont::Medium},
        {"small primary", Size::small, Kind::primary, 24, 10, 11.5, QFont::DemiBold},
    };
    for (const auto& c : cases) {
        for (const QString& text : {QString("Render"), QString("Render the whole reel again")}) {
            SCOPED_TRACE(std::string(c.name) + ", " + text.toStdString());
            const DarkButtonStyle style{c.kind, c.size};
            const QFont font = style.font();
            EXPECT_NEAR(Fonts::size(font), c.textSize, 0.01);
            EXPECT_EQ(font.weight(), c.weight);
            // Made without a parent and never shown: the size hint must not depend on being on
            // screen.
            DarkButton button(text, style);
            const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
            EXPECT_EQ(button.sizeHint().height(), c.height);
            EXPECT_NEAR(button.sizeHint().width(), textWidth + 2 * c.padding, 1.0);
        }
    }
}

// Counts every pixel in the column through the button's centre that differs from the background by
// more than 2. The fill must cover exactly the style's height, with no shadow or outline spilling
// above or below.
TEST_F(ButtonTest, SecondaryButtonFillsExactlyItsHeight) {
    for (const Size size : {Size::regular, Size::small}) {
        DarkButton* button = place("Export", {Kind::secondary, size});
        stage.show();
        const QImage image = stage.grab();
        int filled = 0;
        const int x = button->geometry().center().x();
        for (int y = 0; y < image.height(); ++y) {
            filled += test::colorDistance(image.pixelColor(x, y), test::Stage::background()) > 2 ? 1 : 0;
        }
        // The extra parentheses keep the brace initialiser's comma from splitting the macro's
        // arguments.
        EXPECT_EQ(filled, (DarkButtonStyle{Kind::secondary, size}.height()));
        delete button;
    }
}

// A disabled button shows the fill at 40 % over the ground. Record's own 0.92 alpha is multiplied
// by that 0.4, not replaced by it, and primary loses its gradient for the raised ink.
TEST_F(ButtonTest, EachKindWearsItsFillInEachState) {
    const QColor bg = test::Stage::background();
    const struct {
        const char* name;
        Kind kind;
        Pose pose;
        QColor fill;
    } cases[] = {
        {"secondary at rest", Kind::secondary, Pose::rest, Ink::raised()},
        {"secondary under the pointer", Kind::secondary, Pose::hover, Ink::raisedHover()},
        {"secondary pressed", Kind::secondary, Pose::pressed, Ink::raisedHover()},
        {"secondary disabled", Kind::secondary, Pose::disabled, over(withAlpha(Ink::raised(), 0.4), bg)},
        {"primary disabled, without its gradient", Kind::primary, Pose::disabled,
         over(withAlpha(Ink::raised(), 0.4), bg)},
        {"quiet at rest", Kind::quiet, Pose::rest, bg},
        {"quiet under the pointer", Kind::quiet, Pose::hover, over(withAlpha(Qt::white, 0.06), bg)},
        {"record at rest", Kind::record, Pose::rest, over(withAlpha(Ink::tally(), 0.92), bg)},
        {"record under the pointer", Kind::record, Pose::hover, Ink::tally()},
        {"record disabled", Kind::record, Pose::disabled, over(withAlpha(Ink::tally(), 0.92 * 0.4), bg)},
        {"danger at rest", Kind::danger, Pose::rest, bg},
        {"danger under the pointer", Kind::danger, Pose::hover, over(withAlpha(Qt::white, 0.06), bg)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DarkButton* button = place("Delete", {c.kind, Size::regular});
        stage.show();
        pose(button, c.pose);
        // Six pixels in from the left and halfway down a 30-high button, past any border and clear
        // of the label.
        EXPECT_COLOR_NEAR(stage.pixel(button, {6, 15}), c.fill, 3);
        // Releases the mouse in every case so no press carries into the next button.
        QTest::mouseRelease(button, Qt::LeftButton);
        // Leave the pointer where the next button will not appear under it.
        QTest::mouseMove(stage.window(), QPoint(400, 300));
        delete button;
        // Lets the pointer move away and the deletion settle before the next case is placed.
        stage.advance(1000);
    }
}

// At rest the outermost column is plain background. Under the pointer it is the cut ink at 40 %
// laid over the hover fill, not over the background.
TEST_F(ButtonTest, DangerBorderShowsOnlyUnderThePointer) {
    const QColor bg = test::Stage::background();
    DarkButton* button = place("Delete", {Kind::danger, Size::regular});
    stage.show();
    // The border is the outermost column of pixels, inside the edge.
    EXPECT_COLOR_NEAR(stage.pixel(button, {0, 15}), bg, 2);
    pose(button, Pose::hover);
    const QColor hoverFill = over(withAlpha(Qt::white, 0.06), bg);
    EXPECT_COLOR_NEAR(stage.pixel(button, {0, 15}), over(withAlpha(Ink::cut(), 0.4), hoverFill), 3);
}

TEST_F(ButtonTest, PrimaryDimsAndShrinksWhilePressed) {
    DarkButton* button = place("Record", {Kind::primary, Size::regular});
    stage.show();
    // The resting sample is used as the reference, so the test does not depend on the gradient's
    // exact colours.
    const QColor rest = stage.pixel(button, {8, 15});
    EXPECT_GT(rest.blue(), rest.green()) << "the violet end of the gradient";
    pose(button, Pose::pressed);
    EXPECT_NEAR(button->pressAmount(), 1.0, 1e-3);
    // While pressed the face is drawn at 85 % opacity, so the expected colour is the resting
    // sample at 0.85 over the ground.
    EXPECT_COLOR_NEAR(stage.pixel(button, {8, 15}), over(withAlpha(rest, 0.85), test::Stage::background()), 6);
    // At 97 % the outline has drawn in from the left edge.
    EXPECT_COLOR_NEAR(stage.pixel(button, {0, 15}), test::Stage::background(), 3);
    // After release and a full second, pressAmount must be back to zero.
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    stage.advance(1000);
    EXPECT_NEAR(button->pressAmount(), 0.0, 1e-3);
}

// After 60 ms the hover is part-way, above 0.3 but below 1. After 120 ms it must be exactly 1, so
// the ease clamps at its end rather than approaching it.
TEST_F(ButtonTest, HoverEasesInOverATenthOfASecond) {
    DarkButton* button = place("Share", {Kind::secondary, Size::regular});
    stage.show();
    QTest::mouseMove(button, button->rect().center());
    stage.advance(60);
    EXPECT_GT(button->hoverAmount(), 0.3);
    EXPECT_LT(button->hoverAmount(), 1.0);
    stage.advance(60);
    EXPECT_EQ(button->hoverAmount(), 1.0);
}

class SwitchRowTest : public ::testing::Test {
protected:
    test::Stage stage;
};

// A click on the left of the row at half height, or one on the capsule's centre, must each check
// the row and set its accessible description at once. The knob then slides: after 60 ms it is past
// 0.2 but short of 1, and after another second exactly 1.
TEST_F(SwitchRowTest, ClickingTitleOrCapsuleFlips) {
    const struct {
        const char* name;
        bool onTitle;
    } cases[] = {{"the title", true}, {"the capsule", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built with no value for the optional second argument, so the row shows only its title.
        auto* row = new SwitchRow("Record the microphone", std::nullopt, stage.window());
        row->setGeometry(20, 20, 300, row->sizeHint().height());
        stage.show();
        const QPoint where = c.onTitle ? QPoint(10, row->height() / 2) : row->trackRect().center().toPoint();
        QTest::mouseClick(row, Qt::LeftButton, {}, where);
        EXPECT_TRUE(row->isChecked());
        EXPECT_EQ(row->accessibleDescription(), "On");
        stage.advance(60);
        EXPECT_GT(row->knobPosition(), 0.2) << "the knob slides on its spring";
        EXPECT_LT(row->knobPosition(), 1.0);
        stage.advance(1000);
        EXPECT_EQ(row->knobPosition(), 1.0);
        // Unchecking is reported immediately; the knob's slide back is not checked here.
        QTest::mouseClick(row, Qt::LeftButton, {}, where);
        EXPECT_FALSE(row->isChecked());
        EXPECT_EQ(row->accessibleDescription(), "Off");
        delete row;
    }
}

TEST_F(SwitchRowTest, KnobAndTrackShowTheState) {
    const QColor bg = test::Stage::background();
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "on" : "off");
        auto* row = new SwitchRow("Countdown", std::nullopt, stage.window());
        row->setGeometry(20, 20, 300, 22);
        row->setChecked(on);  // set from outside: no animation
        stage.show();
        const QRectF track = row->trackRect();
        // The track is 30 wide and 17 high, whatever the row's width.
        EXPECT_EQ(track.size(), QSizeF(30, 17));
        // The white knob sits at the track's right end when on, at its left end when off; the
        // other end shows the track: the violet end of the gradient, or a faint grey.
        const qreal y = track.center().y();
        // The knob's centre is half the track's height in from its end: for a 17-high track, 8.5
        // points in.
        const QPointF knobEnd(on ? track.right() - track.height() / 2 : track.left() + track.height() / 2, y);
        // Four points in from the opposite end is clear of the knob, so the track itself shows
        // there.
        const QPointF farEnd(on ? track.left() + 4 : track.right() - 4, y);
        EXPECT_COLOR_NEAR(stage.pixel(row, knobEnd), QColor(Qt::white), 2);
        const QColor end = stage.pixel(row, farEnd);
        if (on) {
            // Lit means nearer violet than blue and more than 60 away from the ground.
            EXPECT_LT(test::colorDistance(end, Ink::violet()), test::colorDistance(end, Ink::blue())) << "violet end";
            EXPECT_GT(test::colorDistance(end, bg), 60) << "a lit track";
        } else {
            // Off means a faint track: visibly different from the ground, by more than 3, yet
            // closer to it than 40.
            EXPECT_LT(test::colorDistance(end, bg), 40) << "a faint track";
            EXPECT_GT(test::colorDistance(end, bg), 3);
        }
        delete row;
    }
}

// The plate's white opacity steps from 0 to 0.06 under the pointer and 0.12 while pressed, back to
// 0.06 once released over the button, and 0 once the pointer leaves. Each step is checked after
// 500 ms, both as reported and as painted.
TEST(HoverButtonTest, PlateFollowsHoverAndPress) {
    test::Stage stage;
    const QColor bg = test::Stage::background();
    auto* button = new HoverButton("", "pause.fill", HoverButtonStyle{6, 6}, stage.window());
    button->move(30, 30);
    button->resize(button->sizeHint());
    stage.show();
    const QPoint centre = button->rect().center();
    // Two pixels in from the left at half height, away from the centred symbol.
    const auto plate = [&] { return stage.pixel(button, {2, qreal(button->height()) / 2}); };
    const struct {
        const char* step;
        std::function<void()> act;
        double opacity;
    } steps[] = {
        {"at rest", [] {}, 0.0},
        {"pointer over", [&] { QTest::mouseMove(button, centre); }, 0.06},
        {"pressed", [&] { QTest::mousePress(button, Qt::LeftButton, {}, centre); }, 0.12},
        {"released over", [&] { QTest::mouseRelease(button, Qt::LeftButton, {}, centre); }, 0.06},
        {"pointer gone", [&] { QTest::mouseMove(stage.window(), QPoint(400, 300)); }, 0.0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        stage.advance(500);
        EXPECT_NEAR(button->plateOpacity(), s.opacity, 1e-6);
        EXPECT_COLOR_NEAR(plate(), over(withAlpha(Qt::white, s.opacity), bg), 2);
    }
}

// Pressed without the pointer ever over it (a key, or the caller), the button shows the pressed
// plate in the very next picture, just as it will once every animation has run.
TEST(HoverButtonTest, PressShowsThePlateAtOnceWhateverTheHover) {
    test::Stage stage;
    auto* button = new HoverButton("Back", "chevron.left", HoverButtonStyle{6, 6}, stage.window());
    button->move(30, 30);
    button->resize(button->sizeHint());
    stage.show();
    const auto plate = [&] { return stage.pixel(button, {2, qreal(button->height()) / 2}); };
    const QColor resting = plate();
    // No time is advanced here, so the very next grab must already show the pressed plate.
    button->setDown(true);
    const QColor atOnce = plate();
    stage.advance(1000);
    EXPECT_COLOR_NEAR(atOnce, plate(), 1);
    EXPECT_GT(test::colorDistance(atOnce, resting), 10) << "the plate shows";
}

TEST(PressScaleTest, ShrinksOnPressAndSpringsBack) {
    test::Stage stage;
    auto* button = new PressScaleButton("Aurora", "", stage.window());
    button->setFaceSize({120, 80});
    button->setFacePainter([](QPainter& painter, const QRectF& area) { painter.fillRect(area, Ink::accent()); });
    button->setGeometry(20, 20, 120, 80);
    stage.show();
    const QPoint centre = button->rect().center();
    // Pressed and held for a second, the face must settle at 95 % of its size.
    QTest::mousePress(button, Qt::LeftButton, {}, centre);
    stage.advance(1000);
    EXPECT_NEAR(button->scale(), 0.95, 1e-3);
    // 5 % of 120 is 6 pixels, three on each side.
    EXPECT_COLOR_NEAR(stage.pixel(button, {1, 40}), test::Stage::background(), 3);
    EXPECT_COLOR_NEAR(stage.pixel(button, {4, 40}), Ink::accent(), 3);
    QTest::mouseRelease(button, Qt::LeftButton, {}, centre);
    stage.advance(1000);
    // After release the scale returns to 1 and the face again reaches the left edge.
    EXPECT_NEAR(button->scale(), 1.0, 1e-3);
    EXPECT_COLOR_NEAR(stage.pixel(button, {1, 40}), Ink::accent(), 3);
}

// A button that takes another symbol (Copy becoming Copied) lets the old one give way: part-way
// it shows neither face, and it ends exactly as a button made with the new symbol.
TEST_F(ButtonTest, ANewSymbolReplacesTheOldOneGradually) {
    const DarkButtonStyle style{Kind::secondary, Size::small};
    // All three buttons sit at the same spot, but each is compared through its own grab, so the
    // overlap does not matter.
    DarkButton* changing = place(QStringLiteral("Copy"), style);
    changing->setSymbol(QStringLiteral("doc.on.doc"));
    DarkButton* before = place(QStringLiteral("Copied"), style);
    before->setSymbol(QStringLiteral("doc.on.doc"));
    DarkButton* after = place(QStringLiteral("Copied"), style);
    after->setSymbol(QStringLiteral("checkmark"));
    // The same width and height for all three, so their grabbed images can be compared pixel for
    // pixel.
    for (DarkButton* button : {changing, before, after}) button->resize(120, button->sizeHint().height());
    stage.show();
    stage.advance(1000);

    const auto face = [](DarkButton* button) { return button->grab().toImage(); };
    // Text and symbol change together; only the symbol is meant to ease, since "before" already
    // carries the new text.
    changing->setText(QStringLiteral("Copied"));
    changing->setSymbol(QStringLiteral("checkmark"));
    // Forty milliseconds in, the face must match neither the old symbol nor the new one.
    stage.advance(40);
    EXPECT_NE(face(changing), face(before));
    EXPECT_NE(face(changing), face(after));
    // Three seconds is long enough for the change to finish, and the result must equal the "after"
    // button exactly.
    stage.advance(3000);
    EXPECT_EQ(face(changing), face(after));
}

}  // namespace
}  // namespace lumivid
