// A symbol's hop: it swells and settles back to exactly its size, and stays still when less
// motion is asked for.

#include <gtest/gtest.h>

#include "app/polish/manual_clock.h"
#include "app/theme/symbol_bounce.h"
#include "widget_support.h"

namespace lumivid {
namespace {

using test::MotionSetting;

// Each pass hops once and samples the scale every 16 ms, keeping the largest and smallest values
// seen. With less motion the largest must stay exactly 1.0; otherwise it must reach 1 + kLift
// within 0.02.
TEST(SymbolBounceTest, SwellsAndSettlesUnlessMotionIsReduced) {
    for (const bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "less motion" : "motion");
        MotionSetting motion(reduced);
        ManualClock clock;
        SymbolBounce bounce(clock);
        EXPECT_EQ(bounce.scale(), 1.0) << "at rest before any hop";
        bounce.bounce();
        double largest = 1.0;
        double smallest = 1.0;
        // The loop runs 63 times, which moves the clock 1008 ms in steps of about one frame. The
        // test takes that as long enough for any hop to finish.
        for (int ms = 0; ms < 1000; ms += 16) {
            clock.advance(16);
            largest = std::max(largest, bounce.scale());
            smallest = std::min(smallest, bounce.scale());
        }
        EXPECT_FALSE(bounce.isBouncing());
        EXPECT_EQ(bounce.scale(), 1.0) << "ends at its own size";
        EXPECT_GE(smallest, 1.0) << "never shrinks below its size";
        if (reduced) {
            EXPECT_EQ(largest, 1.0);
        } else {
            EXPECT_NEAR(largest, 1.0 + SymbolBounce::kLift, 0.02);
        }
    }
}

// Calling bounce() 400 ms into a hop must restart the curve. The scale only tops 1.1 at 100 ms if
// the second hop runs from its own beginning.
TEST(SymbolBounceTest, ASecondHopStartsAfresh) {
    MotionSetting motion(false);
    ManualClock clock;
    SymbolBounce bounce(clock);
    bounce.bounce();
    clock.advance(400);
    bounce.bounce();
    clock.advance(100);
    EXPECT_GT(bounce.scale(), 1.1) << "the second hop is near its top, not at the first one's end";
}

}  // namespace
}  // namespace lumivid
