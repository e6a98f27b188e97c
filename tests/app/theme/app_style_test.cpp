/*
 * Checks how the application's look draws Qt's stock controls, menus and tooltips. Each test grabs
 * widgets into images and compares chosen pixels with the colours that Ink, ControlInk and
 * PopupInk give each appearance. desktopPalette gives the light or dark desktop the application
 * may start on, and windowFor turns that into the application's palette on a filled window. Tests
 * parent their controls to such a window, so translucent colours land on a known background;
 * over() composes a colour on what lies under it to form each expected value. Tip placement is
 * tested both as plain geometry and through a real tooltip event, and two tests save pictures for
 * a person to look at.
 */
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

#include "app/theme/app_look.h"
#include "app/theme/app_style.h"
#include "app/theme/control_ink.h"
#include "app/theme/destructive_action.h"
#include "app/theme/tip_placement.h"
#include "app/theme/typo.h"
#include "stock_controls.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::over;

// The desktop palettes the application may start on: Qt's own light one, and a dark one as a
// dark desktop theme gives it.
QPalette desktopPalette(Appearance appearance) {
    // The current style's standard palette is the light starting point.
    QPalette palette = QApplication::style()->standardPalette();
    if (appearance == Appearance::light) return palette;
    // All three colour groups are darkened, so inactive and disabled widgets start dark as well.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, QColor(0x2a, 0x2a, 0x2a));
        palette.setColor(group, QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        palette.setColor(group, QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        palette.setColor(group, QPalette::Text, QColor(0xee, 0xee, 0xee));
    }
    return palette;
}

// Used only to label failures and file names.
const char* nameOf(Appearance appearance) { return appearance == Appearance::dark ? "dark" : "light"; }

// A window in the palette the application gives it on that desktop.
std::unique_ptr<QWidget> windowFor(Appearance appearance) {
    // Installed before any widget here is made, so each control a test adds is drawn the way the
    // application draws it.
    AppLook::install();
    auto window = std::make_unique<QWidget>();
    window->setPalette(AppLook::paletteFor(desktopPalette(appearance)));
    // The filled window paints its Window colour, the background that expected colours are
    // composed over.
    window->setAutoFillBackground(true);
    window->resize(320, 200);
    return window;
}

// Each call grabs anew, so a state set just before, such as the pointer being over the widget, is
// drawn.
QColor pixel(QWidget* widget, QPoint at) { return widget->grab().toImage().pixelColor(at); }

TEST(AppLookTest, ThePaletteFollowsTheDesktopsLook) {
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        const QPalette palette = AppLook::paletteFor(desktopPalette(appearance));
        // The palette reads back as the same appearance it was made from, and Highlight takes the
        // accent suited to that appearance.
        EXPECT_EQ(Ink::appearanceOf(palette), appearance) << nameOf(appearance);
        EXPECT_EQ(palette.color(QPalette::Highlight),
                  appearance == Appearance::dark ? Ink::accent() : Ink::adaptiveAccent(Appearance::light));
        // Tooltips are dark on either desktop.
        EXPECT_EQ(palette.color(QPalette::ToolTipBase), PopupInk::panel()) << nameOf(appearance);
        EXPECT_EQ(palette.color(QPalette::ToolTipText), PopupInk::text()) << nameOf(appearance);
    }
    // On a dark desktop the window colour is the application's canvas, not the desktop's own grey.
    EXPECT_EQ(AppLook::paletteFor(desktopPalette(Appearance::dark)).color(QPalette::Window), Ink::canvas());
}

// Each field-like control, at rest and under the pointer, is filled with its appearance's field
// colour just inside its left edge, midway down, and outlined there with its border colour.
TEST(AppStyleTest, FieldsWearTheirAppearancesColours) {
    struct Control {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
    };
    const Control controls[] = {
        {"line edit", [](QWidget* p) { return new QLineEdit(QStringLiteral("Demo"), p); }},
        {"combo box",
         [](QWidget* p) {
             auto* combo = new QComboBox(p);
             combo->addItems({QStringLiteral("MP4"), QStringLiteral("GIF")});
             return combo;
         }},
        {"spin box",
         [](QWidget* p) {
             auto* spin = new QSpinBox(p);
             spin->setValue(48);
             return spin;
         }},
        {"push button", [](QWidget* p) { return new QPushButton(QStringLiteral("Change…"), p); }},
    };
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        const ControlInk ink = ControlInk::of(appearance);
        for (const Control& control : controls) {
            for (const bool hovered : {false, true}) {
                auto window = windowFor(appearance);
                QWidget* widget = control.make(window.get());
                // The control is given the style's field height, which the sampling row below
                // depends on.
                widget->setGeometry(20, 20, 160, AppStyle::fieldHeight);
                window->show();
                // What the pointer over the control sets; grabbing draws it anew.
                widget->setAttribute(Qt::WA_UnderMouse, hovered);
                const QColor background = window->palette().color(QPalette::Window);
                const int middle = AppStyle::fieldHeight / 2;
                const std::string what =
                    std::string(control.name) + " " + nameOf(appearance) + (hovered ? " hovered" : " at rest");
                const QColor fill = hovered ? ink.fieldHover : ink.field;
                // x 3, just inside the left edge at mid height, should show the plain fill: the
                // hover fill or the resting fill.
                EXPECT_COLOR_NEAR(pixel(widget, {3, middle}), fill, 2) << what;
                // x 0 is the outline: the border is composed over the fill, which is itself
                // composed over the window, with a slightly wider tolerance.
                EXPECT_COLOR_NEAR(pixel(widget, {0, middle}), over(ink.border, over(fill, background)), 3) << what;
            }
        }
    }
}

TEST(AppStyleTest, AScrollBarIsAHandleOnNothing) {
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        const ControlInk ink = ControlInk::of(appearance);
        auto window = windowFor(appearance);
        auto* bar = new QScrollBar(Qt::Vertical, window.get());
        bar->setRange(0, 100);
        bar->setPageStep(100);  // the handle fills half the bar
        bar->setGeometry(10, 10, AppStyle::scrollBarExtent, 180);
        window->show();
        const QColor background = window->palette().color(QPalette::Window);
        const int middle = AppStyle::scrollBarExtent / 2;
        // With value 0 the handle takes the top half, 0 to 90 of 180 px, so y 45 is its middle and
        // y 135 lies in the empty half, which shows only the window.
        EXPECT_COLOR_NEAR(pixel(bar, {middle, 45}), over(ink.handle, background), 2) << nameOf(appearance);
        EXPECT_COLOR_NEAR(pixel(bar, {middle, 135}), background, 2) << nameOf(appearance) << ": no groove";
        // The bar's own left column beside the handle shows the window, so the handle does not
        // reach the bar's edge.
        EXPECT_COLOR_NEAR(pixel(bar, {0, 45}), background, 2) << nameOf(appearance) << ": the handle is inset";
    }
}

// A slider is a thin track, filled in the window's accent from the start of its range up to a
// white knob and faint after it, on either look.
TEST(AppStyleTest, ASliderFillsTheAccentUpToItsKnob) {
    const struct {
        const char* what;
        int value;
        Qt::LayoutDirection direction;
    } cases[] = {{"at the start", 0, Qt::LeftToRight},
                 {"in the middle", 50, Qt::LeftToRight},
                 {"at the end", 100, Qt::LeftToRight},
                 {"in the middle, right to left", 30, Qt::RightToLeft}};
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        const ControlInk ink = ControlInk::of(appearance);
        for (const auto& c : cases) {
            const std::string what = std::string(c.what) + " on a " + nameOf(appearance) + " window";
            auto window = windowFor(appearance);
            auto* slider = new QSlider(Qt::Horizontal, window.get());
            slider->setLayoutDirection(c.direction);
            slider->setRange(0, 100);
            slider->setValue(c.value);
            slider->setGeometry(20, 20, 150, slider->sizeHint().height());
            window->show();
            const QColor background = window->palette().color(QPalette::Window);
            const QColor accent = window->palette().color(QPalette::Highlight);
            const QImage image = slider->grab().toImage();
            const int y = slider->height() / 2;
            // The knob: the white run across the middle.
            int left = -1;
            int right = -1;
            // The knob is found as the first and last near-white pixels along the middle row.
            for (int x = 0; x < image.width(); ++x) {
                if (test::colorDistance(image.pixelColor(x, y), Qt::white) > 2) continue;
                if (left < 0) left = x;
                right = x;
            }
            ASSERT_GE(left, 0) << what << ": a white knob";
            EXPECT_LE(right - left, 14) << what << ": one small knob";
            const int middle = (left + right) / 2;
            // The knob's middle as a fraction of the width from the start side; for right-to-left
            // it is measured from the right.
            const double shown =
                double(c.direction == Qt::RightToLeft ? slider->width() - 1 - middle : middle) / (slider->width() - 1);
            // The knob's middle travels from 4 % to 96 % of the width: on a 150 px slider, value 0
            // puts it near x 6, value 100 near x 143, and value 30 right-to-left about 0.32 of the
            // way from the right.
            EXPECT_NEAR(shown, 0.04 + 0.92 * c.value / 100.0, 0.03) << what << ": where the value puts it";
            const bool fromRight = c.direction == Qt::RightToLeft;
            // The samples are taken 8 px beyond the knob on each side; right-to-left, the filled
            // part lies to the knob's right.
            const int before = fromRight ? right + 8 : left - 8;
            const int after = fromRight ? left - 8 : right + 8;
            // A sample within 6 px of either end is skipped, as at values 0 and 100, where one
            // side of the knob has no track.
            if (before > 6 && before < slider->width() - 6) {
                EXPECT_COLOR_NEAR(image.pixelColor(before, y), accent, 2) << what << ": the accent before the knob";
            }
            if (after > 6 && after < slider->width() - 6) {
                EXPECT_COLOR_NEAR(image.pixelColor(after, y), over(ink.border, background), 2)
                    << what << ": the faint track after it";
            }
            // The top row shows only the window, so the track is thinner than the slider.
            EXPECT_COLOR_NEAR(image.pixelColor(slider->width() / 2, 0), background, 1) << what << ": a thin track";
        }
    }
}

// A menu with every kind of item, opened over a window of either look.
struct MenuOnScreen {
    std::unique_ptr<QWidget> window;
    // Parented to the window, so it goes away with it.
    QMenu* menu = nullptr;
    QAction* open = nullptr;
    QAction* rename = nullptr;
    QAction* trash = nullptr;
    QAction* unavailable = nullptr;
};

MenuOnScreen openMenu(Appearance appearance) {
    MenuOnScreen shown;
    shown.window = windowFor(appearance);
    shown.window->show();
    shown.menu = new QMenu(shown.window.get());
    shown.open = shown.menu->addAction(QStringLiteral("Open"));
    shown.rename = shown.menu->addAction(QStringLiteral("Rename…"));
    shown.rename->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // The separator becomes the menu's third action, index 2, where the shortcut test finds it;
    // adding items above it moves that index.
    shown.menu->addSeparator();
    shown.unavailable = shown.menu->addAction(QStringLiteral("Show in Files"));
    shown.unavailable->setEnabled(false);
    shown.trash = shown.menu->addAction(QStringLiteral("Move to Trash"));
    markDestructive(shown.trash);
    shown.menu->popup(shown.window->mapToGlobal(QPoint(20, 20)));
    // Lets the popup lay out and show before any test grabs it.
    QApplication::processEvents();
    return shown;
}

// Whether any pixel of `rect` in `image` is within `tolerance` of `colour`.
bool shows(const QImage& image, const QRect& rect, const QColor& colour, int tolerance = 24) {
    // Returns at the first pixel close enough; the default tolerance is loose, because only the
    // presence of the colour is checked.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (test::colorDistance(image.pixelColor(x, y), colour) <= tolerance) return true;
    return false;
}

TEST(AppStyleTest, MenuItemsReadByTheirRoleOnEitherDesktop) {
    struct Case {
        const char* what;
        // Pointers to members choose, in each freshly opened menu, the item to look at and the
        // item to make active.
        QAction* MenuOnScreen::*item;
        QAction* MenuOnScreen::*hovered;
        QColor plate;  // under the item, beside its text
        QColor text;
    };
    const Case cases[] = {
        {"an item at rest", &MenuOnScreen::open, &MenuOnScreen::rename, PopupInk::panel(), PopupInk::text()},
        {"the item under the pointer", &MenuOnScreen::open, &MenuOnScreen::open,
         over(PopupInk::highlight(), PopupInk::panel()), PopupInk::highlightedText()},
        {"a destructive item at rest", &MenuOnScreen::trash, &MenuOnScreen::open, PopupInk::panel(),
         PopupInk::danger()},
        {"a destructive item under the pointer", &MenuOnScreen::trash, &MenuOnScreen::trash,
         over(PopupInk::dangerHighlight(), PopupInk::panel()), PopupInk::highlightedText()},
        {"an item that cannot be chosen", &MenuOnScreen::unavailable, &MenuOnScreen::open, PopupInk::panel(),
         over(PopupInk::disabled(), PopupInk::panel())},
    };
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        for (const Case& c : cases) {
            MenuOnScreen shown = openMenu(appearance);
            // Making an action active highlights it as the pointer over it would.
            shown.menu->setActiveAction(shown.*c.hovered);
            const QImage image = shown.menu->grab().toImage();
            const QRect item = shown.menu->actionGeometry(shown.*c.item);
            const std::string what = std::string(c.what) + " on a " + nameOf(appearance) + " desktop";
            // The plate is sampled just inside its inset at the item's right end, at mid height,
            // away from the title.
            EXPECT_COLOR_NEAR(image.pixelColor(item.right() - AppStyle::menuPlateInset - 3, item.center().y()), c.plate,
                              2)
                << what;
            // The title is looked for in the item's left half, inside the side padding and 4 px
            // from the top and bottom.
            EXPECT_TRUE(shows(image, item.adjusted(AppStyle::menuSidePadding, 4, -item.width() / 2, -4), c.text))
                << what << ": its title in " << c.text.name().toStdString();
            shown.menu->close();
        }
    }
}

TEST(AppStyleTest, AMenuShowsItsShortcutColumnAndSeparators) {
    MenuOnScreen shown = openMenu(Appearance::dark);
    const QImage image = shown.menu->grab().toImage();
    const QRect item = shown.menu->actionGeometry(shown.rename);
    // A 30 px column ending at the side padding from the right, where the Rename item's shortcut
    // is drawn.
    const QRect column(item.right() - AppStyle::menuSidePadding - 30, item.top() + 4, 30, item.height() - 8);
    EXPECT_TRUE(shows(image, column, over(PopupInk::shortcut(), PopupInk::panel()), 12))
        << "the shortcut at the item's trailing end in quiet text";
    const QRect separator = shown.menu->actionGeometry(shown.menu->actions().at(2));
    // A one-pixel line down the separator item's middle, so the rule is found at whatever height
    // it is drawn.
    EXPECT_TRUE(shows(image, QRect(separator.center().x(), separator.top(), 1, separator.height()),
                      over(PopupInk::separator(), PopupInk::panel()), 2));
    // The left column at mid height shows the panel's outline.
    EXPECT_COLOR_NEAR(image.pixelColor(0, image.height() / 2), over(PopupInk::border(), PopupInk::panel()), 3)
        << "the panel's outline";
    // The top-left corner pixel is fully transparent because the corner is rounded.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "a rounded corner";
    EXPECT_EQ(shown.menu->font(), Typo::body());
}

TEST(TipPlacementTest, ATipNeverCoversThePointerOrWhatItKeepsClear) {
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        const char* what;
        QSize tip;
        QPoint pointer;
        QRect keepClear;
        bool above;
    };
    const Case cases[] = {
        {"room above the pointer", {120, 22}, {800, 500}, {}, true},
        {"above a control", {120, 22}, {800, 500}, {760, 488, 90, 28}, true},
        {"above a reel's picture", {260, 22}, {700, 400}, {600, 300, 320, 180}, true},
        {"the pointer at the screen's top", {120, 22}, {800, 10}, {}, false},
        {"a picture at the screen's top", {260, 22}, {700, 80}, {600, 0, 320, 180}, false},
        {"the pointer at the left edge", {120, 22}, {3, 500}, {}, true},
        {"the pointer at the right edge", {120, 22}, {1598, 500}, {}, true},
        {"the pointer at the bottom corner", {120, 22}, {1598, 998}, {}, true},
    };
    for (const Case& c : cases) {
        // topLeftFor gives only the corner, and the tip rectangle is built from it with the tip's
        // size.
        const QRect tip(TipPlacement::topLeftFor(c.tip, c.pointer, c.keepClear, screen), c.tip);
        // The area the pointer's arrow covers: a one-pixel column reaching down from the hotspot.
        const QRect pointerArrow(c.pointer, QSize(1, TipPlacement::pointerReach));
        EXPECT_TRUE(screen.contains(tip)) << c.what;
        EXPECT_FALSE(tip.intersects(pointerArrow)) << c.what;
        EXPECT_FALSE(tip.intersects(c.keepClear)) << c.what;
        EXPECT_EQ(tip.bottom() < c.pointer.y(), c.above) << c.what;
        // Only a tip touching neither side of the screen is held to being centred; at an edge it
        // is kept on screen instead.
        if (tip.left() > screen.left() && tip.right() < screen.right()) {
            EXPECT_LE(std::abs(tip.center().x() - c.pointer.x()), 1) << c.what << ": centred over the pointer";
        }
    }
}

TEST(TipPlacementTest, AControlsTipShowsDarkAboveIt) {
    auto window = windowFor(Appearance::dark);
    auto* field = new QLineEdit(window.get());
    field->setGeometry(40, 100, 200, AppStyle::fieldHeight);
    field->setToolTip(QStringLiteral("Search reels"));
    window->show();
    QApplication::processEvents();
    const QPoint at(60, 10);
    // The help event arrives at (60, 10) inside the field, as the pointer's request for a tooltip
    // would.
    QHelpEvent help(QEvent::ToolTip, at, field->mapToGlobal(at));
    QApplication::sendEvent(field, &help);
    QLabel* tip = TipPlacement::shownTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_LT(tip->geometry().bottom(), field->mapToGlobal(QPoint(0, 0)).y()) << "above the field, not over it";
    EXPECT_EQ(tip->font(), Typo::small());
    const QImage image = tip->grab().toImage();
    // Two pixels down from its middle top, the tip shows the dark popup panel colour.
    EXPECT_COLOR_NEAR(image.pixelColor(image.width() / 2, 2), PopupInk::panel(), 2);
    image.save(QStringLiteral(LUMIVID_UI_SHOTS_DIR "/tooltip.png"));
}

// Pictures for a person to look at: every control Qt draws, on a window of each look.
TEST(AppStyleTest, PicturesOfEveryStockControlInBothLooks) {
    for (const Appearance appearance : {Appearance::dark, Appearance::light}) {
        auto window = windowFor(appearance);
        window->resize(1000, 260);
        auto* row = new QHBoxLayout(window.get());
        row->setContentsMargins(20, 20, 20, 20);
        row->setSpacing(18);
        // The callback hands each control back unchanged and ignores its name.
        test::addStockControls(window.get(), row, [](QWidget* control, const char*) { return control; });
        QApplication::processEvents();
        const QImage image = window->grab().toImage();
        ASSERT_TRUE(image.save(QStringLiteral(LUMIVID_UI_SHOTS_DIR "/stock-controls-") + nameOf(appearance) +
                               QStringLiteral(".png")));
        // The corner lies in the 20 px margin, so it shows the window's colour.
        EXPECT_COLOR_NEAR(image.pixelColor(2, 2), window->palette().color(QPalette::Window), 1);
    }
}

}  // namespace
}  // namespace lumivid
