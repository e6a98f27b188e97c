#include "core/synthetic/synthetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/model/auto_zoom.h"

namespace lumivid {
namespace {

// The hand tremor as the product describes it, to tell the eased path from the shake.
double tremor(double t) { return 3 * std::sin(7.3 * t) + 2 * std::sin(3.1 * t); }

TEST(SyntheticScript, HasFifteenKeysInTimeOrderWithSixClicks) {
    const auto& keys = Synthetic::script();
    ASSERT_EQ(keys.size(), 15u);
    EXPECT_EQ(keys.front(), (Synthetic::Key{0.0, 720, 520, false}));
    EXPECT_EQ(keys.back(), (Synthetic::Key{14.0, 1180, 780, false}));
    for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_LT(keys[i - 1].t, keys[i].t) << "key " << i;

    std::vector<double> clickTimes;
    for (const auto& key : keys) {
        if (key.click) clickTimes.push_back(key.t);
    }
    EXPECT_EQ(clickTimes, (std::vector<double>{2.0, 3.4, 5.3, 8.4, 10.2, 10.9}));
}

struct StillCase {
    const char* name;
    double t;
    QPointF expected;
};

// Outside the script the pointer does not move and does not shake.
TEST(SyntheticCursor, IsStillBeforeTheFirstAndFromTheLastKey) {
    const StillCase cases[] = {
        {"start", 0.0, {720, 520}},
        {"before the start", -3.0, {720, 520}},
        {"long before the start", -1e9, {720, 520}},
        {"last key", 14.0, {1180, 780}},
        {"after the end", 20.0, {1180, 780}},
        {"long after the end", 1e9, {1180, 780}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Synthetic::cursor(c.t), c.expected);
    }
}

// At a key's own time the easing has not begun, so only the tremor moves the pointer.
TEST(SyntheticCursor, SitsOnEachKeyPlusTheTremor) {
    const auto& keys = Synthetic::script();
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        SCOPED_TRACE("key " + std::to_string(i + 1));
        const auto& key = keys[i];
        const QPointF p = Synthetic::cursor(key.t);
        EXPECT_NEAR(p.x(), key.x + tremor(key.t), 1e-9);
        EXPECT_NEAR(p.y(), key.y + 0.6 * tremor(key.t), 1e-9);
    }
}

struct EaseCase {
    const char* name;
    double t;
    double fraction;  // of the way from the key before to the key after
};

TEST(SyntheticCursor, EasesInAndOutBetweenKeys) {
    // Keys 1 and 2: (720, 520) at 0.0 to (1302, 112) at 1.6.
    const EaseCase cases[] = {
        {"a quarter of the time", 0.4, 4 * 0.25 * 0.25 * 0.25},
        {"half the time", 0.8, 0.5},
        {"three quarters", 1.2, 1 - std::pow(0.5, 3) / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF p = Synthetic::cursor(c.t);
        EXPECT_NEAR(p.x(), 720 + (1302 - 720) * c.fraction + tremor(c.t), 1e-9);
        EXPECT_NEAR(p.y(), 520 + (112 - 520) * c.fraction + 0.6 * tremor(c.t), 1e-9);
    }
}

TEST(SyntheticCursor, TremblesWhileRestingBetweenKeysAtOnePlace) {
    // From 1.6 to 2.0 the pointer rests on the "+  New task" button.
    for (double t : {1.7, 1.8, 1.95}) {
        const QPointF p = Synthetic::cursor(t);
        EXPECT_NEAR(p.x(), 1302 + tremor(t), 1e-9) << t;
        EXPECT_NEAR(p.y(), 112 + 0.6 * tremor(t), 1e-9) << t;
        EXPECT_NE(p, QPointF(1302, 112)) << t;
    }
}

TEST(SyntheticCursor, IsAPureFunctionOfTime) {
    for (double t = -1.0; t <= 15.0; t += 0.37) {
        EXPECT_EQ(Synthetic::cursor(t), Synthetic::cursor(t)) << t;
    }
    EXPECT_EQ(Synthetic::events().cursor, Synthetic::events().cursor);
}

TEST(SyntheticEvents, SamplesThePointerEverySixtiethOfASecond) {
    const RecordingEvents log = Synthetic::events();
    EXPECT_EQ(log.version, 1);
    EXPECT_EQ(log.duration, 14.0);
    // The running sum passes 14.0 by a hair on its 840th step.
    ASSERT_EQ(log.cursor.size(), 840u);
    EXPECT_EQ(log.cursor.front(), (RecordingEvents::Row{0.0, 0.5, 520.0 / 900.0}));
    EXPECT_NEAR(log.cursor.back()[0], 839.0 / 60.0, 1e-9);
    for (std::size_t i = 0; i < log.cursor.size(); ++i) {
        const auto& row = log.cursor[i];
        ASSERT_EQ(row.size(), 3u);
        const QPointF p = Synthetic::cursor(row[0]);
        EXPECT_NEAR(row[0], static_cast<double>(i) / 60.0, 1e-9) << "row " << i;
        EXPECT_DOUBLE_EQ(row[1], p.x() / 1440.0) << "row " << i;
        EXPECT_DOUBLE_EQ(row[2], p.y() / 900.0) << "row " << i;
    }
}

TEST(SyntheticEvents, LogsTheClicksAtTheKeysWithoutTremor) {
    const std::vector<RecordingEvents::Row> expected{
        {2.0, 1302.0 / 1440, 112.0 / 900}, {3.4, 650.0 / 1440, 392.0 / 900},  {5.3, 820.0 / 1440, 586.0 / 900},
        {8.4, 128.0 / 1440, 216.0 / 900},  {10.2, 760.0 / 1440, 520.0 / 900}, {10.9, 900.0 / 1440, 520.0 / 900},
    };
    EXPECT_EQ(Synthetic::events().clicks, expected);
}

// The fixture's clicks fall into two bursts, which the self-test's report names.
TEST(SyntheticEvents, ClicksGiveTwoAutomaticZoomsAtLevelTwo) {
    const auto zooms = AutoZoom::segments(Synthetic::events().clicks, Synthetic::duration, 2.0);
    ASSERT_EQ(zooms.size(), 2u);
    EXPECT_NEAR(zooms[0].start, 1.0, 1e-9);
    EXPECT_NEAR(zooms[0].end, 7.1, 1e-9);
    EXPECT_EQ(zooms[0].scale, 2.0);
    EXPECT_NEAR(zooms[1].start, 7.4, 1e-9);
    EXPECT_NEAR(zooms[1].end, 12.7, 1e-9);
    EXPECT_EQ(zooms[1].scale, 2.0);
}

}  // namespace
}  // namespace lumivid
