#include <gtest/gtest.h>

#include <filesystem>

#include "render_fixtures.h"

namespace lumivid {
namespace {

// The reel the render tests share. The test programs run this test first and alone, so their
// groups of tests find the reel made instead of each encoding it at the same time.
TEST(DemoReel, IsMadeOnceForTheRendersToShare) {
    const Project& reel = test::demoReel();
    EXPECT_NEAR(reel.info().duration, 14.0, 0.1);
    EXPECT_TRUE(std::filesystem::is_regular_file(reel.rawURL()));
    EXPECT_TRUE(std::filesystem::is_regular_file(reel.eventsURL()));
}

}  // namespace
}  // namespace lumivid
