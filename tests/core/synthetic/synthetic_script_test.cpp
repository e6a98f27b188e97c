#include "core/synthetic/synthetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/model/auto_zoom.h"

namespace lumivid {
namespace {

// How far the hand's tremor may carry the pointer off its eased path, in pixels: a small shake.
constexpr double kTremorReach = 6.0;

TEST(SyntheticScript, KeysRunInTimeOrderOverTheReelInsideTheFrame) {
    const auto& keys = Synthetic::script();
    EXPECT_EQ(keys.front().t, 0.0);
    EXPECT_EQ(keys.back().t, Synthetic::duration);
    int clicks = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE("key " + std::to_string(i));
        if (i > 0) {
            EXPECT_LT(keys[i - 1].t, keys[i].t);
        }
        EXPECT_GE(keys[i].x, 0.0);
        EXPECT_LT(keys[i].x, Synthetic::W);
        EXPECT_GE(keys[i].y, 0.0);
        EXPECT_LT(keys[i].y, Synthetic::H);
        clicks += keys[i].click ? 1 : 0;
    }
    EXPECT_GT(clicks, 0);
}

struct StillCase {
    const char* name;
    double t;
    bool first;  // still on the first key, else on the last
};

// Outside the script the pointer does not move and does not shake.
TEST(SyntheticCursor, IsStillBeforeTheFirstAndFromTheLastKey) {
    const StillCase cases[] = {
        {"start", 0.0, true},
        {"before the start", -3.0, true},
        {"long before the start", -1e9, true},
        {"last key", Synthetic::duration, false},
        {"after the end", 20.0, false},
        {"long after the end", 1e9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Synthetic::Key& key = c.first ? Synthetic::script().front() : Synthetic::script().back();
        EXPECT_EQ(Synthetic::cursor(c.t), QPointF(key.x, key.y));
    }
}

// At a key's own time the pointer is at the key, give or take the tremor.
TEST(SyntheticCursor, PassesThroughEveryKey) {
    for (const Synthetic::Key& key : Synthetic::script()) {
        SCOPED_TRACE(key.t);
        const QPointF p = Synthetic::cursor(key.t);
        EXPECT_NEAR(p.x(), key.x, kTremorReach);
        EXPECT_NEAR(p.y(), key.y, kTremorReach);
    }
}

struct EaseCase {
    const char* name;
    double share;  // of the time from one key to the next
    double low;    // the share of the way covered lies in low..high
    double high;
};

// From key to key the pointer starts slowly, moves fastest half way and slows into the next key.
TEST(SyntheticCursor, EasesInAndOutBetweenKeys) {
    const EaseCase cases[] = {
        {"a tenth of the time", 0.1, 0.0, 0.05},
        {"a quarter of the time", 0.25, 0.0, 0.2},
        {"half the time", 0.5, 0.48, 0.52},
        {"three quarters", 0.75, 0.8, 1.0},
        {"nine tenths", 0.9, 0.95, 1.0},
    };
    const auto& keys = Synthetic::script();
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const Synthetic::Key& a = keys[i];
        const Synthetic::Key& b = keys[i + 1];
        const QPointF way(b.x - a.x, b.y - a.y);
        const double length = std::hypot(way.x(), way.y());
        if (length < 200) continue;  // the tremor would hide the ease on a short way
        for (const auto& c : cases) {
            SCOPED_TRACE("key " + std::to_string(i) + ", " + c.name);
            const QPointF p = Synthetic::cursor(a.t + c.share * (b.t - a.t)) - QPointF(a.x, a.y);
            const double covered = QPointF::dotProduct(p, way) / (length * length);
            const double slack = kTremorReach / length;
            EXPECT_GE(covered, c.low - slack);
            EXPECT_LE(covered, c.high + slack);
        }
    }
}

// Resting between two keys at one place, the pointer still shakes a little: it is never quite
// still and never wanders off.
TEST(SyntheticCursor, TremblesWhileRestingBetweenKeysAtOnePlace) {
    const auto& keys = Synthetic::script();
    int rests = 0;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const Synthetic::Key& a = keys[i];
        const Synthetic::Key& b = keys[i + 1];
        if (a.x != b.x || a.y != b.y) continue;
        ++rests;
        SCOPED_TRACE("resting from " + std::to_string(a.t) + " s");
        QPointF previous = Synthetic::cursor(a.t);
        for (double t = a.t + 0.05; t < b.t; t += 0.05) {
            const QPointF p = Synthetic::cursor(t);
            EXPECT_NEAR(p.x(), a.x, kTremorReach) << t;
            EXPECT_NEAR(p.y(), a.y, kTremorReach) << t;
            EXPECT_NE(p, previous) << t;
            previous = p;
        }
    }
    EXPECT_GT(rests, 0) << "the script rests before its clicks";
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
    EXPECT_EQ(log.duration, Synthetic::duration);
    // The running sum passes 14.0 by a hair on its 840th step.
    ASSERT_EQ(log.cursor.size(), 840u);
    EXPECT_NEAR(log.cursor.back()[0], 839.0 / 60.0, 1e-9);
    for (std::size_t i = 0; i < log.cursor.size(); ++i) {
        const auto& row = log.cursor[i];
        ASSERT_EQ(row.size(), 3u);
        const QPointF p = Synthetic::cursor(row[0]);
        EXPECT_NEAR(row[0], static_cast<double>(i) / 60.0, 1e-9) << "row " << i;
        EXPECT_DOUBLE_EQ(row[1], p.x() / Synthetic::W) << "row " << i;
        EXPECT_DOUBLE_EQ(row[2], p.y() / Synthetic::H) << "row " << i;
    }
}

// The clicks are the script's clicking keys, in order, where the keys are: a click lands on
// its target, not wherever the tremor happened to put the pointer.
TEST(SyntheticEvents, LogsTheClicksAtTheKeysWithoutTremor) {
    std::vector<RecordingEvents::Row> expected;
    for (const Synthetic::Key& key : Synthetic::script()) {
        if (key.click) expected.push_back({key.t, key.x / Synthetic::W, key.y / Synthetic::H});
    }
    EXPECT_EQ(Synthetic::events().clicks, expected);
}

// The fixture's clicks fall into two bursts, which the self-test's report names: two zoom shots
// at the level asked for, each around clicks, and no click outside them.
TEST(SyntheticEvents, ClicksGiveTwoAutomaticZoomsAtLevelTwo) {
    const auto clicks = Synthetic::events().clicks;
    const auto zooms = AutoZoom::segments(clicks, Synthetic::duration, 2.0);
    ASSERT_EQ(zooms.size(), 2u);
    for (const ZoomSegment& zoom : zooms) {
        EXPECT_EQ(zoom.scale, 2.0);
        const auto inside = [&](EventRows::Row click) {
            return zoom.start <= click[0] && click[0] <= zoom.end;
        };
        EXPECT_GE(std::count_if(clicks.begin(), clicks.end(), inside), 2);
    }
    EXPECT_LT(zooms[0].end, zooms[1].start);
    for (const auto& click : clicks) {
        const auto holds = [&](const ZoomSegment& zoom) { return zoom.start <= click[0] && click[0] <= zoom.end; };
        EXPECT_TRUE(std::any_of(zooms.begin(), zooms.end(), holds)) << "the click at " << click[0] << " s";
    }
}

}  // namespace
}  // namespace lumivid
