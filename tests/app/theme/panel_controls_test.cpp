/*
 * Drives the panel's slider row and colour well with synthetic mouse and key events, and checks
 * that each user gesture reaches listeners as one bracket: "began", an "edit" per change, then
 * "ended". The signals land in order in a shared log that record's connections fill. Each case
 * gets a fresh stage and control, acts, then compares the log. Values set from outside and presses
 * off the track must report nothing, and a gesture cut short by hiding or closing must still end.
 */
#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "app/theme/panel_colour_well.h"
#include "app/theme/panel_slider_row.h"
#include "widget_support.h"

namespace lumivid {
namespace {

void send(QWidget* widget, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
    // The changing button is always the left one; `held` is what is still down afterwards, so a
    // release passes Qt::NoButton.
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// What a control reports, in order: "began", "edit" for each edit, "ended".
template <typename Control, typename Value>
std::shared_ptr<QStringList> record(Control* control, void (Control::*edited)(Value)) {
    // Shared so the lambdas keep the log alive after record returns; each connection uses the
    // control as context, so it goes with the control.
    auto log = std::make_shared<QStringList>();
    QObject::connect(control, &Control::editBegan, control, [log] { *log << QStringLiteral("began"); });
    QObject::connect(control, edited, control, [log](Value) { *log << QStringLiteral("edit"); });
    QObject::connect(control, &Control::editEnded, control, [log] { *log << QStringLiteral("ended"); });
    return log;
}

TEST(PanelSliderRowTest, GesturesAreReportedWholeAndShownValuesNotAtAll) {
    // A press and two moves give three edits in the drag case; one arrow key gives exactly one.
    const QStringList drag{"began", "edit", "edit", "edit", "ended"};
    const QStringList key{"began", "edit", "ended"};
    struct Case {
        const char* name;
        std::function<void(PanelSliderRow*)> act;
        QStringList reported;
    };
    const Case cases[] = {
        {"a drag from press to release",
         [](PanelSliderRow* s) {
             const QRectF track = s->trackRect();
             send(s, QEvent::MouseButtonPress, {track.left() + 10, track.center().y()}, Qt::LeftButton);
             send(s, QEvent::MouseMove, {track.left() + 40, track.center().y()}, Qt::LeftButton);
             send(s, QEvent::MouseMove, {track.left() + 80, track.center().y()}, Qt::LeftButton);
             send(s, QEvent::MouseButtonRelease, {track.left() + 80, track.center().y()}, Qt::NoButton);
         },
         drag},
        {"one key press", [](PanelSliderRow* s) { QTest::keyClick(s, Qt::Key_Right); }, key},
        {"a press on the label row starts nothing",
         [](PanelSliderRow* s) {
             // The point (20, 2) is near the top of the row, above the track, so no gesture
             // begins.
             send(s, QEvent::MouseButtonPress, {20, 2}, Qt::LeftButton);
             send(s, QEvent::MouseButtonRelease, {20, 2}, Qt::NoButton);
         },
         {}},
        {"a value shown from outside", [](PanelSliderRow* s) { s->showValue(30); }, {}},
        {"hidden mid-drag",
         [](PanelSliderRow* s) {
             send(s, QEvent::MouseButtonPress, s->trackRect().center(), Qt::LeftButton);
             // No release is ever sent, yet the expected log still ends, with the press's one edit
             // in between.
             s->hide();
         },
         {"began", "edit", "ended"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Stage stage;
        auto* slider = new PanelSliderRow(QStringLiteral("Padding"), 0, 100, stage.window());
        // The height comes from sizeHint so that trackRect matches the row as laid out.
        slider->setGeometry(20, 20, 220, slider->sizeHint().height());
        stage.show();
        // Connected only after show, so nothing emitted while building or showing the slider
        // reaches the log.
        const auto log = record(slider, &PanelSliderRow::edited);
        c.act(slider);
        EXPECT_EQ(*log, c.reported);
        // Holds for every case, including the drag cut short by hiding.
        EXPECT_FALSE(slider->isEditing());
    }
}

TEST(PanelColourWellTest, APickInThePickerIsOneEditAndShowsOnTheWell) {
    test::Stage stage;
    auto* well = new PanelColourWell(stage.window());
    well->move(20, 20);
    well->setColour(QColor(0x16, 0x16, 0x1C));
    stage.show();
    const auto log = record(well, &PanelColourWell::edited);
    QTest::mouseClick(well, Qt::LeftButton);
    PanelColourPicker* picker = well->picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->isVisible());
    const QRectF field = picker->fieldRect();
    send(picker, QEvent::MouseButtonPress, field.center(), Qt::LeftButton);
    send(picker, QEvent::MouseMove, field.bottomLeft() + QPointF(0, 30), Qt::LeftButton);
    send(picker, QEvent::MouseButtonRelease, field.bottomLeft() + QPointF(0, 30), Qt::NoButton);
    // One press and one move, so two edits inside the bracket.
    EXPECT_EQ(*log, (QStringList{"began", "edit", "edit", "ended"}));
    // Held to the field: below it is the darkest it gives, black.
    EXPECT_EQ(well->colour(), QColor(Qt::black));
    // The hue strip keeps the field's brightness and saturation.
    send(picker, QEvent::MouseButtonPress, picker->hueRect().center(), Qt::LeftButton);
    send(picker, QEvent::MouseButtonRelease, picker->hueRect().center(), Qt::NoButton);
    EXPECT_EQ(well->colour(), QColor(Qt::black));
    picker->close();
    // Flushing deferred deletes lets the closed picker go before the well is asked for it again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(well->picker(), nullptr);
}

TEST(PanelColourWellTest, APickerClosedMidDragStillEndsItsEdit) {
    test::Stage stage;
    auto* well = new PanelColourWell(stage.window());
    well->move(20, 20);
    stage.show();
    const auto log = record(well, &PanelColourWell::edited);
    QTest::mouseClick(well, Qt::LeftButton);
    PanelColourPicker* picker = well->picker();
    ASSERT_NE(picker, nullptr);
    send(picker, QEvent::MouseButtonPress, picker->fieldRect().center(), Qt::LeftButton);
    // Escape closes a popup before the button comes up.
    picker->close();
    // The press's single edit is closed by "ended" even though the button never came up.
    EXPECT_EQ(*log, (QStringList{"began", "edit", "ended"}));
}

}  // namespace
}  // namespace lumivid
