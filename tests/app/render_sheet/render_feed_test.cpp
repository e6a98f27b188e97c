/*
 * Tests RenderFeed, which gathers export progress and frames reported from other threads for the
 * main thread to take. Progress shown keeps the largest share offered, frames keep the highest
 * index, and the hand-over callback fires once per stretch between takes.
 */
#include <gtest/gtest.h>

#include "app/render_model/render_feed.h"

namespace lumivid {
namespace {

// The red channel carries the index, so a taken frame's pixel shows which offer it came from;
// indexes here stay within 0–255.
QImage pictureNumbered(int index) {
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(QColor(index, 0, 0));
    return picture;
}

// Reports reach the main thread in any order; what it shows never goes back.
TEST(RenderFeed, ShowsTheLargestShareReportedSoFar) {
    int handOvers = 0;
    RenderFeed feed([&handOvers] { ++handOvers; });
    const struct {
        double reported;
        double shown;
    } steps[] = {{0.30, 0.30}, {0.50, 0.50}, {0.40, 0.50}, {1.0, 1.0}};
    // The third step reports 0.40 after 0.50, and 0.50 stays shown.
    for (const auto& step : steps) {
        feed.offerProgress(step.reported);
        EXPECT_EQ(feed.take().progress, step.shown) << step.reported;
    }
    // One hand-over per offer, since each take clears the pending ask.
    EXPECT_EQ(handOvers, 4);
}

TEST(RenderFeed, KeepsTheNewestFrameAndDropsOlderOnes) {
    RenderFeed feed({});
    const struct {
        int index;
        int shown;  // 0: nothing new to show
    } steps[] = {{12, 12}, {24, 24}, {18, 0}, {24, 24}, {30, 30}};
    // Index 18 after 24 is dropped, leaving a null image; 24 offered again is shown anew.
    for (const auto& step : steps) {
        feed.offerFrame(ExportFrame{pictureNumbered(step.index), step.index, 840});
        const auto figures = feed.take();
        if (step.shown == 0) {
            EXPECT_TRUE(figures.frame.image.isNull()) << step.index;
            continue;
        }
        EXPECT_EQ(figures.frame.index, step.shown);
        EXPECT_EQ(figures.frame.image.pixelColor(0, 0).red(), step.shown);
    }
}

// Between two takes the threads may report many times; the main thread is asked once.
TEST(RenderFeed, AsksForOneHandOverUntilTaken) {
    int handOvers = 0;
    RenderFeed feed([&handOvers] { ++handOvers; });
    for (int i = 1; i <= 50; ++i) {
        feed.offerProgress(i / 100.0);
        feed.offerFrame(ExportFrame{pictureNumbered(i), i, 100});
    }
    EXPECT_EQ(handOvers, 1);
    const auto figures = feed.take();
    EXPECT_DOUBLE_EQ(figures.progress, 0.5);
    EXPECT_EQ(figures.frame.index, 50);
    // After the take, a fresh offer asks again.
    feed.offerProgress(0.6);
    EXPECT_EQ(handOvers, 2);
}

}  // namespace
}  // namespace lumivid
