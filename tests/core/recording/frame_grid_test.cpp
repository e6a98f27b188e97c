#include "core/recording/frame_grid.h"

#include <gtest/gtest.h>

namespace lumivid {
namespace {

struct GridCase {
    double position;
    std::int64_t lastSlot;
    std::optional<std::int64_t> slot;
};

class GridSlot : public ::testing::TestWithParam<GridCase> {};

TEST_P(GridSlot, TakesTheNearestFreeSlotOrTheOneJustBeforeALateFrame) {
    EXPECT_EQ(gridSlot(GetParam().position, GetParam().lastSlot), GetParam().slot);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridSlot,
                         ::testing::Values(GridCase{0.0, -1, 0},  // the first frame
                                           GridCase{5.0, 4, 5},   // on time
                                           GridCase{5.4, 4, 5},   // a little late: rounds down anyway
                                           GridCase{4.6, 4, 5},   // a little early
                                           GridCase{5.6, 4, 5},   // late enough to round up: its own slot is free
                                           GridCase{5.95, 4, 5},  // almost a whole frame late
                                           GridCase{6.0, 4, 6},   // a frame late: a tick was missed, a hole stays
                                           GridCase{9.3, 4, 9},   // after a long gap
                                           GridCase{4.3, 4, std::nullopt},  // a second frame for a taken slot
                                           GridCase{3.0, 4, std::nullopt}));

}  // namespace
}  // namespace lumivid
