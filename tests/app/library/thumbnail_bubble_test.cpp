#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <QDir>
#include <QPainter>

#include "app/library/reel_grid.h"
#include "app/library_model/reel_pictures.h"
#include "core/composition/reel_fixtures.h"
#include "core/composition/still.h"

namespace lumivid::test {
namespace {

// A 2 s screen movie with a camera movie beside it.
class CameraThumbnailReel : public SharedReelTest<CameraThumbnailReel> {
public:
    static ReelSpec reelSpec() {
        return {CountingMovie{2.0, 2, false, {320, 180}}, CountingMovie{2.0, 2, false, {96, 96}}, 0, true};
    }
};

int largestChannelDifference(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Pixels of `area` where the two pictures differ visibly.
int differingPixels(const QImage& a, const QImage& b, const QRect& area) {
    int count = 0;
    for (int y = std::max(area.top(), 0); y <= std::min(area.bottom(), a.height() - 1); ++y) {
        for (int x = std::max(area.left(), 0); x <= std::min(area.right(), a.width() - 1); ++x) {
            count += largestChannelDifference(a.pixel(x, y), b.pixel(x, y)) > 10 ? 1 : 0;
        }
    }
    return count;
}

// On the smallest card, whatever the reel's canvas and corner, the camera bubble (and its
// shadow) stays out from under the length badge: the badge's corner of the thumbnail is the same
// with the camera shown as without it.
TEST_F(CameraThumbnailReel, TheBubbleStaysOutFromUnderTheLengthBadge) {
    struct BadgeCase {
        std::string name;
        AspectRatio aspect;
        CamCorner corner;
        bool bubbleShows;  // on the card, which shows the middle of a canvas of another shape
    };
    const std::vector<BadgeCase> cases{
        {"wide, bottom right", AspectRatio::wide, CamCorner::bottomRight, true},
        {"the recording's own shape, bottom right", AspectRatio::original, CamCorner::bottomRight, true},
        {"classic, bottom right", AspectRatio::classic, CamCorner::bottomRight, true},
        {"square, bottom right", AspectRatio::square, CamCorner::bottomRight, true},
        {"tall, bottom right", AspectRatio::tall, CamCorner::bottomRight, false},
        {"wide, bottom left", AspectRatio::wide, CamCorner::bottomLeft, true},
    };
    const ReelPictures::SmallestCard smallest = ReelGrid::smallestCard();
    const QSize box = smallest.box.toSize();
    const QRect badge = smallest.badge.toAlignedRect();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Project project = *reel_;
        project.info().settings.aspect = c.aspect;
        project.info().settings.camCorner = c.corner;
        const RenderOptions options = ReelPictures::thumbnailOptions(project, smallest);
        const double at = ReelPictures::thumbnailTime(project.info().duration);
        ProjectSettings withoutCamera = project.info().settings;
        withoutCamera.showCamera = false;
        const auto shown = Still::render(project, at, ReelPictures::thumbnailLongSide, std::nullopt, options);
        const auto bare = Still::render(project, at, ReelPictures::thumbnailLongSide, withoutCamera, options);
        ASSERT_TRUE(shown && bare);
        const QImage card = ReelPictures::fitted(*shown, box, 1.0).convertToFormat(QImage::Format_RGB32);
        const QImage bareCard = ReelPictures::fitted(*bare, box, 1.0).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(card.size(), box);
        EXPECT_EQ(differingPixels(card, bareCard, badge), 0);
        EXPECT_EQ(differingPixels(card, bareCard, card.rect()) > 0, c.bubbleShows);
        if (c.aspect == AspectRatio::wide && c.corner == CamCorner::bottomRight) {
            QImage look = card;
            QPainter painter(&look);
            painter.setPen(Qt::white);
            painter.drawRect(badge.adjusted(0, 0, -1, -1));
            painter.end();
            QDir().mkpath(QStringLiteral(LUMIVID_SHOTS_DIR));
            EXPECT_TRUE(look.save(QStringLiteral(LUMIVID_SHOTS_DIR "/thumbnail-bubble-and-badge.png")));
        }
    }
}

}  // namespace
}  // namespace lumivid::test
