// The done face's check mark hops as the finished file arrives, and only with motion allowed.

#include <gtest/gtest.h>

#include "app/polish/clock.h"
#include "app/polish/manual_clock.h"
#include "app/render_sheet/done_face.h"
#include "app/render_sheet/sheet_parts.h"
#include "widget_support.h"

namespace lumivid {
namespace {

TEST(DoneFaceTest, TheCheckMarkHopsWhenTheFileArrives) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "less motion" : "motion");
        test::MotionSetting motion(reduced);
        ManualClock clock;
        ScopedAnimationClock scope(clock);
        DoneFace face("/tmp/Demo.mp4", QImage(), QStringLiteral("1.2 MB"));
        const SymbolView& mark = *face.checkMark();
        EXPECT_EQ(mark.bouncing().isBouncing(), !reduced);
        clock.advance(100);
        EXPECT_EQ(mark.bouncing().scale() > 1.0, !reduced);
        clock.advance(2000);
        EXPECT_FALSE(mark.bouncing().isBouncing());
        EXPECT_EQ(mark.bouncing().scale(), 1.0);
    }
}

}  // namespace
}  // namespace lumivid
