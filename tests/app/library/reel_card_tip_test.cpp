/*
 * Puts a reel card on screen, finds where its picture lies in screen coordinates, then asks for
 * the card's tip at three points inside that picture. Each time it checks that the tip which
 * TipPlacement reports as shown does not overlap the picture.
 */
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QToolTip>

#include <gtest/gtest.h>

#include "app/library/reel_card.h"
#include "app/theme/tip_placement.h"
#include "core/model/project.h"
#include "core/model/project_info.h"

namespace lumivid {
namespace {

// A person scrubbing through a reel reads its tip without it hiding the frame under the pointer.
TEST(ReelCardTip, TheTipStaysOffThePictureThePointerScrubs) {
    ProjectInfo info;
    info.name = "Onboarding walkthrough";
    info.duration = 10;
    ReelCard card(Project(std::filesystem::path("/nonexistent/reel"), info), 1);
    card.resize(300, 250);
    card.move(400, 300);
    card.show();
    // Lets the shown card settle before its picture's rectangle is read.
    QApplication::processEvents();
    const QRect picture = card.pictureRect().toAlignedRect();
    // The tip's geometry is compared in global coordinates, so the picture is mapped to the screen
    // in the same way.
    const QRect pictureOnScreen(card.mapToGlobal(picture.topLeft()), picture.size());

    const struct {
        const char* where;
        QPoint at;
    } cases[] = {
        {"the picture's middle", picture.center()},
        {"near the picture's top", picture.topLeft() + QPoint(picture.width() / 3, 4)},
        {"near the picture's bottom", picture.bottomRight() - QPoint(picture.width() / 4, 4)},
    };
    for (const auto& c : cases) {
        QHelpEvent help(QEvent::ToolTip, c.at, card.mapToGlobal(c.at));
        QApplication::sendEvent(&card, &help);
        const QLabel* shown = TipPlacement::shownTip();
        ASSERT_NE(shown, nullptr) << c.where;
        const QRect tip = shown->geometry();
        EXPECT_FALSE(tip.intersects(pictureOnScreen)) << c.where;
        // Hiding the tip and flushing events means the next case's shownTip comes from its own
        // help event.
        QToolTip::hideText();
        QApplication::processEvents();
    }
}

}  // namespace
}  // namespace lumivid
