#include "app/theme/popup_placement.h"

#include <gtest/gtest.h>

namespace lumivid {
namespace {

// A popup opened from a control lies on the screen, clear of the control whenever the screen
// has room on either side of it: under it first, above it next, sideways only as far as the
// screen's edge asks.
TEST(PopupPlacementTest, APopupOpensWhereItFitsOnTheScreen) {
    enum class Side { below, above, over };
    struct Case {
        const char* what;
        QRect screen;
        QRect control;
        QSize popup;
        Side side;
        bool leadingEdgeKept;
    };
    const QRect screen(0, 0, 1600, 1000);
    const QRect second(1600, 0, 1920, 1080);
    const QSize picker(212, 166);
    const Case cases[] = {
        {"room below", screen, {300, 400, 40, 28}, picker, Side::below, true},
        {"near the bottom edge", screen, {300, 940, 40, 28}, picker, Side::above, true},
        {"on the bottom edge", screen, {300, 972, 40, 28}, picker, Side::above, true},
        {"near the top edge", screen, {300, 2, 40, 28}, picker, Side::below, true},
        {"near the right edge", screen, {1580, 400, 40, 28}, picker, Side::below, false},
        {"past the left edge", screen, {-12, 400, 40, 28}, picker, Side::below, false},
        {"in the bottom-right corner", screen, {1590, 968, 40, 28}, picker, Side::above, false},
        {"too tall for either side, more room below", screen, {300, 300, 40, 28}, {212, 800}, Side::over, true},
        {"too tall for either side, more room above", screen, {300, 700, 40, 28}, {212, 800}, Side::over, true},
        {"on a second screen, near its bottom", second, {2000, 1040, 40, 28}, picker, Side::above, true},
        {"on a second screen, at its left edge", second, {1590, 500, 40, 28}, picker, Side::below, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int gap = 4;
        const QRect popup(PopupPlacement::topLeftFor(c.popup, c.control, c.screen, gap), c.popup);
        EXPECT_TRUE(c.screen.contains(popup));
        switch (c.side) {
            case Side::below: EXPECT_EQ(popup.top(), c.control.bottom() + 1 + gap); break;
            case Side::above: EXPECT_EQ(popup.bottom(), c.control.top() - 1 - gap); break;
            case Side::over: {
                // As little of the control covered as the screen allows: held to the edge of the
                // side with more room.
                const bool moreBelow = c.screen.bottom() - c.control.bottom() >= c.control.top() - c.screen.top();
                EXPECT_EQ(moreBelow ? popup.bottom() : popup.top(), moreBelow ? c.screen.bottom() : c.screen.top());
                break;
            }
        }
        EXPECT_EQ(popup.left() == c.control.left(), c.leadingEdgeKept) << popup.left();
    }
}

TEST(PopupPlacementTest, APopupTallerThanTheScreenStartsAtItsTop) {
    const QRect screen(0, 0, 800, 600);
    const QPoint at = PopupPlacement::topLeftFor({900, 700}, QRect(100, 100, 40, 28), screen, 4);
    EXPECT_EQ(at, screen.topLeft());
}

}  // namespace
}  // namespace lumivid
