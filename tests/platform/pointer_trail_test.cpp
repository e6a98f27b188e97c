#include "platform/pointer/pointer_trail.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace lumivid {
namespace {

using Kind = PointerEvent::Kind;

PointerEvent move(double t) { return {Kind::move, t, PointerButton::left}; }
PointerEvent press(double t, PointerButton button = PointerButton::left) { return {Kind::press, t, button}; }

struct LookupCase {
    const char* name;
    std::vector<PointerSample> samples;
    double at;
    std::optional<QPoint> position;
};

void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }

class PointerTrailLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(PointerTrailLookup, GivesWhereThePointerWasAtThatTime) {
    PointerTrail trail;
    for (const PointerSample& s : GetParam().samples) trail.add(s);
    EXPECT_EQ(trail.positionAt(GetParam().at), GetParam().position);
}

const std::vector<PointerSample> kTwo = {{1.0, {100, 200}}, {1.1, {200, 100}}};

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerTrailLookup,
    ::testing::Values(
        LookupCase{"Between", kTwo, 1.025, QPoint(125, 175)}, LookupCase{"OnASample", kTwo, 1.1, QPoint(200, 100)},
        LookupCase{"BeforeTheFirst", kTwo, 0.5, QPoint(100, 200)},
        LookupCase{"AfterTheLast", kTwo, 3.0, QPoint(200, 100)}, LookupCase{"Empty", {}, 1.0, std::nullopt},
        // 1200 pixels in one sixtieth of a second, across the screen and back.
        LookupCase{"MovingFast",
                   {{0.0, {0, 500}}, {1.0 / 60, {1200, 500}}, {2.0 / 60, {0, 500}}},
                   1.0 / 60 + 1.0 / 240,
                   QPoint(900, 500)},
        // A sample that is not newer than the newest is not taken in: the trail keeps its order.
        LookupCase{"OlderSampleIgnored", {{1.0, {0, 0}}, {2.0, {100, 0}}, {1.5, {900, 900}}}, 1.5, QPoint(50, 0)}),
    [](const auto& info) { return std::string(info.param.name); });

struct PlaceCase {
    const char* name;
    std::vector<PointerSample> before;  // the trail before the read
    std::vector<PointerEvent> events;   // in the server's order
    std::optional<PointerSample> readAfter;
    QPoint pressedAt;
};

void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class PointerTrailPlace : public ::testing::TestWithParam<PlaceCase> {};

// Where each press lands among the moves read with it. The trail stood at (10, 10) until the
// read; the position read afterwards is (410, 210).
TEST_P(PointerTrailPlace, PutsThePressWhereThePointerWasWhenItWentDown) {
    PointerTrail trail;
    for (const PointerSample& s : GetParam().before) trail.add(s);
    const PointerTrail::Placed placed = trail.place(GetParam().events, GetParam().readAfter);
    ASSERT_EQ(placed.presses.size(), 1u);
    EXPECT_EQ(placed.presses[0].position, GetParam().pressedAt);
    for (const PointerEvent& e : GetParam().events) {
        if (e.kind == Kind::press) {
            EXPECT_EQ(placed.presses[0].hostTime, e.hostTime);  // its own time kept
        }
    }
    // The samples it adds run forward in time, after what the trail had.
    double last = GetParam().before.empty() ? -1.0 : GetParam().before.back().hostTime;
    for (const PointerSample& s : placed.samples) {
        EXPECT_GT(s.hostTime, last);
        last = s.hostTime;
    }
}

const std::vector<PointerSample> kStill = {{0.980, {10, 10}}, {1.000, {10, 10}}};
const PointerSample kRead{1.050, {410, 210}};

INSTANTIATE_TEST_SUITE_P(
    Cases, PointerTrailPlace,
    ::testing::Values(
        // Pressed, then moved away before the thread read either: where it was, not where it is.
        PlaceCase{"PressThenMove", kStill, {press(1.010), move(1.030)}, kRead, QPoint(10, 10)},
        // Moved, then pressed: where it arrived.
        PlaceCase{"MoveThenPress", kStill, {move(1.010), press(1.030)}, kRead, QPoint(410, 210)},
        // The server's millisecond clock gives both the same time: its order decides.
        PlaceCase{"PressThenMoveInOneMillisecond", kStill, {press(1.020), move(1.020)}, kRead, QPoint(10, 10)},
        PlaceCase{"MoveThenPressInOneMillisecond", kStill, {move(1.020), press(1.020)}, kRead, QPoint(410, 210)},
        // Moves before and after: on the way, by time, between where it left and where it arrived.
        PlaceCase{"PressBetweenMoves", kStill, {move(1.010), press(1.020), move(1.050)}, kRead, QPoint(110, 60)},
        // No move read with it and no reading after it: where the trail last saw the pointer,
        // even if the press is older than that sample (it waited while the sample was taken).
        PlaceCase{"NoMove", kStill, {press(1.040)}, std::nullopt, QPoint(10, 10)},
        PlaceCase{"NoMoveOlderThanTheLastSample",
                  {{0.980, {0, 0}}, {1.000, {10, 10}}},
                  {press(0.990)},
                  std::nullopt,
                  QPoint(10, 10)},
        // Moved with no move event (a program warped it) and pressed: a jump, not a glide, so
        // the press is where the pointer was read after it, not half way.
        PlaceCase{"WarpedThenPressed", kStill, {press(1.040)}, kRead, QPoint(410, 210)},
        // Nothing seen before: where it was read.
        PlaceCase{"BeforeTheFirstSample", {}, {press(1.020)}, kRead, QPoint(410, 210)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PointerTrailTest, AMoveAddsWhereThePointerLeftAndWhereItArrived) {
    PointerTrail trail;
    trail.add({1.000, {10, 10}});
    const PointerTrail::Placed placed = trail.place({move(1.010), move(1.020)}, PointerSample{1.030, {40, 10}});
    ASSERT_EQ(placed.samples.size(), 3u);
    EXPECT_EQ(placed.samples[0], (PointerSample{1.010, {10, 10}}));
    EXPECT_EQ(placed.samples[1], (PointerSample{1.020, {40, 10}}));
    EXPECT_EQ(placed.samples[2], (PointerSample{1.030, {40, 10}}));
    EXPECT_TRUE(placed.presses.empty());
}

TEST(PointerTrailTest, ForgetsSamplesLongPast) {
    PointerTrail trail;
    trail.add({0.0, {0, 0}});
    trail.add({1.0, {100, 0}});
    trail.add({PointerTrail::kKeptSeconds + 0.5, {100, 0}});
    // Before the oldest kept sample: the oldest kept one, not an interpolation towards (0, 0).
    EXPECT_EQ(trail.positionAt(0.5), QPoint(100, 0));
}

}  // namespace
}  // namespace lumivid
