// The keyboard's ring: drawn around the control that has the focus once the user tabs, on every
// kind of control, in the window's look; never around the others, and gone for the pointer.

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>

#include "app/theme/app_look.h"
#include "app/theme/chip_row.h"
#include "app/theme/dark_button.h"
#include "app/theme/focus_ring.h"
#include "app/theme/hover_button.h"
#include "app/theme/ink.h"
#include "app/theme/press_scale_button.h"
#include "app/theme/switch_button.h"
#include "app/theme/switch_row.h"
#include "widget_support.h"

namespace lumivid {
namespace {

// Two controls of one kind side by side, in the order Tab visits them.
struct Pair {
    // Focused first. Tab is expected to move from this control to second, and Backtab back again.
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    // When set, noRing checks only the top and bottom of the unfocused control's ring.
    bool touching = false;  // side by side with no room between them (chips)
};

struct ControlKind {
    const char* name;
    // Builds the two controls into row, parented to parent. Most kinds go through twice, while the
    // chip kind returns two chips of one ChipRow.
    std::function<Pair(QWidget* parent, QHBoxLayout* row)> make;
    // On the light look, kinds with this set to false are skipped.
    bool onLightWindows;  // a control of the Settings window, which may be light
};

// Braced initialisation runs make() left to right, so first is created before second. Qt's default
// Tab order follows creation order. Both are then added to the layout in that same order.
template <typename Make>
Pair twice(QHBoxLayout* row, Make make) {
    Pair pair{make(), make()};
    row->addWidget(pair.first);
    row->addWidget(pair.second);
    return pair;
}

// Ten kinds of control. Three of them (switch, push-button and drop-down-list) are also checked on
// a light window.
const ControlKind kKinds[] = {
    {"primary-button",
     [](QWidget* parent, QHBoxLayout* row) {
         return twice(row, [parent] {
             return new DarkButton(QStringLiteral("Render"), {DarkButtonStyle::Kind::primary}, parent);
         });
     },
     false},
    {"secondary-button",
     [](QWidget* parent, QHBoxLayout* row) {
         return twice(row, [parent] { return new DarkButton(QStringLiteral("Back"), {}, parent); });
     },
     false},
    {"quiet-button",
     [](QWidget* parent, QHBoxLayout* row) {
         return twice(row, [parent] {
             return new DarkButton(QStringLiteral("Skip"), {DarkButtonStyle::Kind::quiet}, parent);
         });
     },
     false},
    {"hover-button",
     [](QWidget* parent, QHBoxLayout* row) {
         return twice(row, [parent] {
             return new HoverButton(QStringLiteral("Library"), QStringLiteral("chevron.left"), {}, parent);
         });
     },
     false},
    {"round-button",
     [](QWidget* parent, QHBoxLayout* row) {
         return twice(row, [parent] {
             // With no text or icon, the face painter's white disc gives the round button a
             // visible body within its fixed 28 × 28 size.
             auto* button = new PressScaleButton(QString(), QString(), parent);
             button->setFaceSize({28, 28});
             button->setFixedSize(28, 28);
             button->setFacePainter([](QPainter& painter, const QRectF& area) {
                 painter.setPen(Qt::NoPen);
                 painter.setBrush(Qt::white);
                 painter.drawEllipse(area);
             });
             return button;
         });
     },
     false},
    {"switch", [](QWidget* parent, QHBoxLayout* row) { return twice(row, [parent] { return new SwitchButton(parent); }); },
     true},
    {"switch-row",
     [](QWidget* parent, QHBoxLayout* row) {
         return twice(row, [parent] { return new SwitchRow(QStringLiteral("Record with HEVC"), std::nullopt, parent); });
     },
     false},
    {"chip",
     [](QWidget* parent, QHBoxLayout* row) {
         auto* chips = new ChipRow(parent);
         chips->setOptions({QStringLiteral("SCREEN"), QStringLiteral("WINDOW"), QStringLiteral("AREA")});
         // The pill sits on the third chip, so the two chips under test, 0 and 1, stay unselected.
         chips->setSelectedIndex(2);
         chips->setFixedWidth(240);
         row->addWidget(chips);
         // Chips of one row touch, so touching is set for this pair.
         return Pair{chips->chip(0), chips->chip(1), true};
     },
     false},
    {"push-button",
     [](QWidget* parent, QHBoxLayout* row) {
         return twice(row, [parent] { return new QPushButton(QStringLiteral("Show"), parent); });
     },
     true},
    {"drop-down-list",
     [](QWidget* parent, QHBoxLayout* row) {
         return twice(row, [parent] {
             auto* combo = new QComboBox(parent);
             combo->addItems({QStringLiteral("30 fps"), QStringLiteral("60 fps")});
             return combo;
         });
     },
     true},
};

// How many of the four sides of `control`'s ring show the ring's colour in `image` (a picture
// of `window`): each side is looked for in the two pixels the ring's 2-pixel stroke covers.
std::array<bool, 4> ringSideList(const QImage& image, const QWidget& window, const QWidget& control,
                                  const QColor& ring) {
    // The ring's rectangle comes in the control's coordinates and is shifted by the control's
    // offset in the window, putting it in the grabbed picture's coordinates.
    const QRectF path = FocusRing::ringShape(control).rect.translated(QPointF(control.mapTo(&window, QPoint())));
    const struct {
        QPointF at;
        QPointF across;
    } sides[] = {
        {{path.center().x(), path.top()}, {0, 1}},
        {{path.center().x(), path.bottom()}, {0, 1}},
        {{path.left(), path.center().y()}, {1, 0}},
        {{path.right(), path.center().y()}, {1, 0}},
    };
    std::array<bool, 4> shown{};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& side = sides[i];
        bool found = false;
        // Probing half a pixel either side of the line and flooring hits both pixels of a 2-pixel
        // stroke. For example, a top edge at y = 30.0 probes rows 29 (from 29.5) and 30 (from
        // 30.5).
        for (const qreal step : {-0.5, 0.5}) {
            const QPointF exact = side.at + side.across * step;
            const QPoint p(int(std::floor(exact.x())), int(std::floor(exact.y())));
            // Probes outside the picture count as not found. A colour within a distance of 24 of
            // the ring's colour counts as ring.
            found = found || (image.rect().contains(p) && test::colorDistance(image.pixelColor(p), ring) <= 24);
        }
        shown[i] = found;
    }
    return shown;
}

// At least three of the four sides are required wherever a ring is expected.
int ringSides(const QImage& image, const QWidget& window, const QWidget& control, const QColor& ring) {
    const std::array<bool, 4> sides = ringSideList(image, window, control, ring);
    return int(std::count(sides.begin(), sides.end(), true));
}

// No ring round `control`. Chips touch: the gap between two is where either's ring runs, so
// only the top and the bottom of a chip's ring tell its own from its neighbour's.
bool noRing(const QImage& image, const QWidget& window, const QWidget& control, const QColor& ring, bool touching) {
    const std::array<bool, 4> sides = ringSideList(image, window, control, ring);
    // For touching controls, the shared left and right edges are ignored. Otherwise, all four
    // sides must be clear.
    return touching ? !sides[0] && !sides[1] : std::none_of(sides.begin(), sides.end(), [](bool s) { return s; });
}

// The key goes to whichever widget holds the focus, just as a user's Tab would. processEvents lets
// the focus move and the repaint happen before the next grab. The ASSERT ends the helper early if
// nothing has the focus.
void pressTab(Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
    QApplication::processEvents();
}

// For each look and each kind, a fresh window is built and taken through the same sequence: a
// pointer click, focus set in code, Tab, Backtab, and a pointer click again.
TEST(FocusRingTest, TheFocusedControlWearsTheRingAndNoOtherDoes) {
    // AppLook::install() runs before any window is built, so every window below is created with it
    // in place.
    AppLook::install();
    const struct {
        Appearance look;
        const char* name;
        QColor ring;  // the design system's focus colour on a window of that look
    } looks[] = {
        {Appearance::dark, "dark", Ink::accent()},
        {Appearance::light, "light", Ink::adaptiveAccent(Appearance::light)},
    };
    for (const auto& look : looks) {
        for (const ControlKind& kind : kKinds) {
            if (look.look == Appearance::light && !kind.onLightWindows) continue;
            SCOPED_TRACE(std::string(kind.name) + " on a " + look.name + " window");
            QWidget window;
            QPalette palette = QApplication::palette();
            if (look.look == Appearance::dark) {
                // The dark look is built from the application's palette, and the light look from
                // the style's standard palette, both through AppLook.
                palette = AppLook::darkPalette(palette);
            } else {
                palette = AppLook::paletteFor(QApplication::style()->standardPalette());
            }
            window.setPalette(palette);
            window.setAutoFillBackground(true);
            auto* row = new QHBoxLayout(&window);
            row->setContentsMargins(24, 24, 24, 24);
            row->setSpacing(18);
            const Pair pair = kind.make(&window, row);
            window.resize(window.sizeHint().expandedTo(QSize(360, 90)));
            window.show();
            // Keyboard focus and Tab need an active window. The ASSERT stops the case if the
            // window never becomes active.
            QApplication::setActiveWindow(&window);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
            // A user of the pointer first: a click on the window's own ground.
            QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(4, 4));
            pair.first->setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
            QImage image = window.grab().toImage();
            EXPECT_EQ(FocusRing::ringed(), nullptr) << "no ring for the pointer's user";
            // Nothing is ringed yet, so all four sides of the focused control must be clear and
            // touching is not used.
            EXPECT_TRUE(noRing(image, window, *pair.first, look.ring, false));

            pressTab(Qt::Key_Tab);
            ASSERT_TRUE(pair.second->hasFocus()) << "Tab reaches the second control";
            image = window.grab().toImage();
            image.save(QStringLiteral(LUMIVID_UI_SHOTS_DIR "/focus-ring-%1-%2.png")
                           .arg(QLatin1String(kind.name), QLatin1String(look.name)));
            EXPECT_EQ(FocusRing::ringed(), pair.second);
            EXPECT_GE(ringSides(image, window, *pair.second, look.ring), 3) << "a ring round the focused control";
            // Passing touching ignores the shared chip edge, where the focused neighbour's ring
            // legitimately runs.
            EXPECT_TRUE(noRing(image, window, *pair.first, look.ring, pair.touching)) << "none round the other";

            pressTab(Qt::Key_Backtab);
            ASSERT_TRUE(pair.first->hasFocus());
            image = window.grab().toImage();
            EXPECT_GE(ringSides(image, window, *pair.first, look.ring), 3);
            EXPECT_TRUE(noRing(image, window, *pair.second, look.ring, pair.touching));

            // The pointer again: the ring goes, the focus stays.
            QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(4, 4));
            QApplication::processEvents();
            image = window.grab().toImage();
            // Only the focused control is checked here, and with no ring anywhere all four of its
            // sides must be clear.
            EXPECT_TRUE(noRing(image, window, *pair.first, look.ring, false));
        }
    }
}

}  // namespace
}  // namespace lumivid
