/*
 * Builds one window that holds every themed control in each of its states, photographs it, and
 * checks the picture against a stored reference. Rows are added to a vertical sheet through row(),
 * and labelled() wraps each control with a caption naming its state. Hover and press states are
 * queued as poses and sent only after the window is shown, along with two toasts. The stage clock
 * is then advanced so their transitions move on before the grab. compareSheets counts pixels
 * beyond a colour tolerance and draws them in red over a dimmed copy of the reference.
 */
#include <algorithm>
#include <cstdlib>

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/polish/shimmer.h"
#include "app/polish/toaster.h"
#include "app/theme/app_look.h"
#include "app/theme/chip_row.h"
#include "app/theme/dark_button.h"
#include "app/theme/dark_card.h"
#include "app/theme/film_band.h"
#include "app/theme/hover_button.h"
#include "app/theme/ink.h"
#include "app/theme/key_cap.h"
#include "app/theme/mono_value.h"
#include "app/theme/press_scale_button.h"
#include "app/theme/reel_mark.h"
#include "app/theme/switch_row.h"
#include "app/theme/tally_light.h"
#include "app/theme/toast_host.h"
#include "app/theme/tracked_label.h"
#include "app/theme/typo.h"
#include "app/theme/value_slider.h"
#include "stock_controls.h"
#include "widget_support.h"

namespace lumivid {
namespace {

// One pointer cannot hover many controls at once, so the sheet hands each control its own
// enter and press events.
void hover(QWidget* widget) {
    // Qt's enter event takes the point three ways: local to the widget, in its window, and on the
    // screen. (2, 2) sits just inside the control's top-left corner, so each control gets its own
    // hover without a real pointer moving.
    QEnterEvent enter(QPointF(2, 2), widget->mapTo(widget->window(), QPointF(2, 2)),
                      widget->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(widget, &enter);
}

// Hovers first, as a real pointer would arrive before pressing, then sends a left-button press at
// the centre. No release follows, so the press is still held when the sheet is grabbed.
void press(QWidget* widget) {
    hover(widget);
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent event(QEvent::MouseButtonPress, centre, widget->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

struct SheetDifference {
    // Count of pixels beyond the tolerance; the test divides it by the image area to get the share
    // it checks.
    int pixels = 0;
    QImage picture;  // the reference dimmed, with each differing pixel in red
};

// Pixels of `image` whose colour is more than `tolerance` (the largest channel difference)
// away from the reference's.
SheetDifference compareSheets(const QImage& image, const QImage& reference, int tolerance) {
    // Relies on both images sharing a size and Format_RGB32. The test ensures this by converting
    // each image and asserting equal sizes before the call, so scan lines can be read straight as
    // QRgb arrays.
    SheetDifference difference;
    difference.picture = QImage(reference.size(), QImage::Format_RGB32);
    for (int y = 0; y < reference.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(difference.picture.scanLine(y));
        for (int x = 0; x < reference.width(); ++x) {
            // The largest single-channel gap: reference (100, 100, 100) against (130, 90, 145)
            // gives max(30, 10, 45) = 45, which exceeds a tolerance of 40 and counts.
            const int distance = std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                                           std::abs(qBlue(a[x]) - qBlue(b[x]))});
            const bool differs = distance > tolerance;
            if (differs) ++difference.pixels;
            // Matching pixels become a third of the reference's grey, so white drops to 85 and the
            // red marks stand out against a dark copy.
            out[x] = differs ? qRgb(255, 0, 0) : qRgb(qGray(b[x]) / 3, qGray(b[x]) / 3, qGray(b[x]) / 3);
        }
    }
    return difference;
}

// Adds a caption and then an empty horizontal line beneath it. The sheet takes both, and the
// caller fills the returned line.
QHBoxLayout* row(QVBoxLayout* sheet, const QString& title) {
    auto* caption = new TrackedLabel(title, Ink::text3());
    sheet->addWidget(caption);
    auto* line = new QHBoxLayout;
    line->setSpacing(14);
    sheet->addLayout(line);
    return line;
}

// Stacks the control over a small caption in an unparented box with no margins, both left-aligned.
// The box gains an owner when the caller adds it to a layout.
QWidget* labelled(QWidget* control, const QString& state) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(control, 0, Qt::AlignLeft);
    auto* caption = new MonoValue(state, 9.5, Ink::text3());
    layout->addWidget(caption, 0, Qt::AlignLeft);
    return box;
}

TEST(UiSheetTest, EveryControlInEveryStateOnOneSheet) {
    // Cleared so controls animate as they do by default; the clock advance before the grab then
    // decides how far they get.
    qunsetenv("LUMIVID_REDUCED_MOTION");
    AppLook::install();
    test::Stage stage({1180, 1240});
    // A dark window's text colour, so the system key cap shows as it does in a dark window.
    QPalette palette = stage.window()->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    stage.window()->setPalette(palette);
    auto* sheet = new QVBoxLayout(stage.window());
    sheet->setContentsMargins(24, 20, 24, 20);
    sheet->setSpacing(8);

    using Kind = DarkButtonStyle::Kind;
    using Size = DarkButtonStyle::Size;
    // Hover and press are deferred until the window is shown and laid out, so the positions they
    // map land where each control really sits.
    std::vector<std::function<void()>> poses;

    // Five kinds by six states gives one row of six buttons per kind, thirty in all.
    const std::pair<Kind, const char*> kinds[] = {{Kind::primary, "primary"},
                                                  {Kind::secondary, "secondary"},
                                                  {Kind::quiet, "quiet"},
                                                  {Kind::record, "record"},
                                                  {Kind::danger, "danger"}};
    for (const auto& [kind, name] : kinds) {
        QHBoxLayout* line = row(sheet, QString("Button · %1").arg(name));
        for (const char* state : {"rest", "hover", "pressed", "disabled", "small", "symbol"}) {
            const QString which = state;
            // Only the "symbol" state reads "Render" and carries a symbol, and only "small" uses
            // the small size. "disabled" is set below, so "rest" is the plain regular button.
            auto* button = new DarkButton(which == "symbol" ? "Render" : "Record",
                                          {kind, which == "small" ? Size::small : Size::regular});
            if (which == "symbol") {
                button->setSymbol("square.and.arrow.down");
            }
            if (which == "hover") {
                // The lambda holds a raw pointer. The button is owned through the sheet by the
                // stage window, which outlives the poses loop.
                poses.push_back([button] { hover(button); });
            } else if (which == "pressed") {
                poses.push_back([button] { press(button); });
            } else if (which == "disabled") {
                button->setEnabled(false);
            }
            line->addWidget(labelled(button, which));
        }
        // A stretch after the last control keeps each row packed to the left.
        line->addStretch();
    }

    {
        QHBoxLayout* line = row(sheet, "Switch row · hover button · press scale · key cap");
        auto* off = new SwitchRow("Countdown");
        auto* on = new SwitchRow("Record the microphone");
        on->setChecked(true);
        auto* disabled = new SwitchRow("Camera");
        disabled->setChecked(true);
        disabled->setEnabled(false);
        for (auto [control, state] :
             {std::pair<SwitchRow*, const char*>{off, "off"}, {on, "on"}, {disabled, "disabled"}}) {
            // A fixed width gives the three switch rows one size, so their states line up side by
            // side.
            control->setFixedWidth(200);
            line->addWidget(labelled(control, state));
        }
        for (const char* state : {"rest", "hover", "pressed"}) {
            auto* button = new HoverButton("", "pause.fill", HoverButtonStyle{6, 6});
            if (QString(state) == "hover") {
                poses.push_back([button] { hover(button); });
            } else if (QString(state) == "pressed") {
                poses.push_back([button] { press(button); });
            }
            line->addWidget(labelled(button, state));
        }
        // The press-scale tile is posed only at rest and pressed, with no hover pose.
        for (const char* state : {"rest", "pressed"}) {
            auto* tile = new PressScaleButton("Aurora");
            tile->setFaceSize({64, 40});
            // The caller paints the face: a rounded rectangle with 6-pixel corners, filled with
            // the theme gradient over whatever area the tile hands in.
            tile->setFacePainter([](QPainter& painter, const QRectF& area) {
                QPainterPath path;
                path.addRoundedRect(area, 6, 6);
                painter.fillPath(path, Ink::gradient(area));
            });
            if (QString(state) == "pressed") {
                poses.push_back([tile] { press(tile); });
            }
            line->addWidget(labelled(tile, state));
        }
        line->addWidget(labelled(new KeyCap("⌥⌘R"), "dark"));
        line->addWidget(labelled(new KeyCap("⇧⌘Z", KeyCap::Palette::system), "system"));
        line->addStretch();
    }

    {
        QHBoxLayout* line = row(sheet, "Chip row · value slider · labels");
        auto* none = new ChipRow;
        none->setOptions({"0.5x", "1x", "2x", "4x"});
        none->setFixedWidth(240);
        auto* chosen = new ChipRow;
        chosen->setOptions({"Auto", "16:9", "9:16", "1:1"});
        chosen->setSelectedIndex(1);
        chosen->setFixedWidth(240);
        // Range 0 to 120, with the value set to 48 to match the "value 48" caption.
        auto* slider = new ValueSlider("Padding", 0, 120);
        slider->setValue(48);
        slider->setFixedWidth(200);
        line->addWidget(labelled(none, "none selected"));
        line->addWidget(labelled(chosen, "selected"));
        line->addWidget(labelled(slider, "value 48"));
        line->addWidget(labelled(new TrackedLabel("Pointer smoothing", Ink::text2()), "tracked label"));
        line->addWidget(labelled(new MonoValue("01:23.4", 12, Ink::text()), "mono value"));
        line->addStretch();
    }

    {
        QHBoxLayout* line = row(sheet, "Brand marks");
        auto* dark = new TallyLight(12);
        auto* lit = new TallyLight(12);
        lit->setOn(true);
        line->addWidget(labelled(dark, "tally off"));
        line->addSpacing(16);
        line->addWidget(labelled(lit, "tally on"));
        line->addSpacing(16);
        for (const qreal size : {64.0, 40.0, 20.0, 10.0}) {
            // Each size gets its own caption, such as "mark 64" or "mark 10".
            line->addWidget(labelled(new ReelMark(size), QString("mark %1").arg(size)));
        }
        auto* band = new FilmBand({8, 5, 20, 12});
        band->setFixedSize(300, 60);
        line->addWidget(labelled(band, "film band"));
        line->addStretch();
    }

    {
        QHBoxLayout* line = row(sheet, "Shimmer · dark card");
        auto* shimmer = new Shimmer(0);
        shimmer->setFixedSize(200, 90);
        line->addWidget(labelled(shimmer, "shimmer, mid sweep"));
        for (const auto selection : {DarkCard::Selection::plain, DarkCard::Selection::selected}) {
            auto* card = new DarkCard(selection);
            card->setFixedSize(220, 90);
            auto* inside = new QVBoxLayout(card);
            inside->setContentsMargins(14, 12, 14, 12);
            inside->addWidget(new TrackedLabel("Screen recording", Ink::text3()));
            auto* button = new DarkButton("Open Settings", {Kind::secondary, Size::small});
            inside->addWidget(button, 0, Qt::AlignLeft);
            line->addWidget(labelled(card, selection == DarkCard::Selection::plain ? "plain" : "selected"));
        }
        line->addStretch();
    }

    // Both toasters run on the stage's clock, so their timing follows the stage's advance rather
    // than wall time.
    Toaster plain(stage.clock());
    Toaster withAction(stage.clock());
    {
        QHBoxLayout* line = row(sheet, "Toasts");
        for (auto [toaster, state] : {std::pair<Toaster*, const char*>{&plain, "text"}, {&withAction, "with action"}}) {
            auto* panel = new QWidget;
            panel->setFixedSize(420, 110);
            panel->setAutoFillBackground(true);
            QPalette palette = panel->palette();
            palette.setColor(QPalette::Window, Ink::canvas());
            panel->setPalette(palette);
            // The host is created with the panel as its parent, so the panel owns it and no
            // pointer to it is kept.
            new ToastHost(*toaster, 22, panel);
            line->addWidget(labelled(panel, state));
        }
        line->addStretch();
    }
    {
        // Qt's own controls, in the main window's palette.
        auto* caption = new TrackedLabel("Menus · tooltip · fields · tabs · slider · scroll bar", Ink::text3());
        sheet->addWidget(caption);
        auto* band = new QWidget;
        // The band takes AppLook's dark palette explicitly, so the stock Qt controls placed inside
        // it draw in that palette.
        band->setPalette(AppLook::darkPalette(band->palette()));
        auto* line = new QHBoxLayout(band);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(14);
        sheet->addWidget(band);
        stage.show();
        test::addStockControls(stage.window(), line, labelled);
    }
    sheet->addStretch();

    // Order matters: show and lay out the window, raise both toasts, send the hover and press
    // poses, then advance 520 ms so transitions have moved on before the grab.
    stage.show();
    plain.show("Renamed to Onboarding walkthrough", "pencil", Ink::accent());
    withAction.show("Shot 3 cut", "scissors", Ink::cut(), QString("Undo"), [] {});
    for (const auto& pose : poses) {
        pose();
    }
    stage.advance(520);

    // Converted to RGB32 so compareSheets can read its scan lines as QRgb.
    const QImage image = stage.grab().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(image.save(QStringLiteral(LUMIVID_UI_SHEET_PATH)));
    // With LUMIVID_UPDATE_REFERENCE=1 this picture becomes the reference, so the comparison below
    // finds no differing pixels.
    if (qEnvironmentVariableIntValue("LUMIVID_UPDATE_REFERENCE") == 1) {
        ASSERT_TRUE(image.save(QStringLiteral(LUMIVID_UI_SHEET_REFERENCE)));
    }

    // Read through a QImageReader so a failed load can report why in the assertion message.
    QImageReader reader(QStringLiteral(LUMIVID_UI_SHEET_REFERENCE));
    const QImage reference = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull()) << "no reference picture: " << reader.errorString().toStdString();
    ASSERT_EQ(image.size(), reference.size());
    // Edges of text and curves may move by a shade between font builds and rasterisers; a
    // control in another colour, place or state changes many pixels by far more.
    const SheetDifference difference = compareSheets(image, reference, 40);
    // A grab of 1180 by 1240 has 1,463,200 pixels, so a share below 0.002 lets at most 2,926
    // pixels differ.
    const double share = static_cast<double>(difference.pixels) / (image.width() * image.height());
    if (difference.pixels > 0) difference.picture.save(QStringLiteral(LUMIVID_UI_SHEET_DIFFERENCE));
    EXPECT_LT(share, 0.002) << difference.pixels << " pixels differ from the reference; see "
                            << LUMIVID_UI_SHEET_DIFFERENCE;
}

}  // namespace
}  // namespace lumivid
