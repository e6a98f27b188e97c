#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStringList>

#include <vector>

#include "app/storyboard/scrubber_ticks.h"

namespace lumivid {
namespace {

TEST(ScrubberTicksTest, StepIsTheFirstThatLeavesRoomForALabel) {
    struct Case {
        double pps;
        double step;
    };
    // One row a line reads as the table it is.
    // clang-format off
    const Case cases[] = {
        {140, 0.5},    // exactly 70 points qualifies
        {139.9, 1},    // just short of it moves on
        {70, 1},
        {10, 10},      // 5 s would give only 50 points
        {4.67, 15},
        {2.34, 30},
        {1, 120},
        {0.12, 600},
        {0.05, 1200},  // no step of the table reaches 70 points: 600 s gives 30
        {0.001, 1200},
    };
    // clang-format on
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(ScrubberTicks::step(c.pps), c.step) << "pps " << c.pps;
}

struct Expected {
    std::vector<double> majors;
    std::vector<double> labelled;  // the x of each major that carries a label
    std::vector<double> minors;
};

Expected laidOut(double width, double pps, double duration) {
    Expected out;
    for (const RulerMark& mark : ScrubberTicks::marks(width, pps, duration)) {
        if (mark.kind == RulerMark::Kind::minor) {
            out.minors.push_back(mark.x);
        } else {
            out.majors.push_back(mark.x);
            if (!mark.label.isEmpty()) out.labelled.push_back(mark.x);
        }
    }
    return out;
}

TEST(ScrubberTicksTest, MarksAcrossTheRecording) {
    struct Case {
        const char* what;
        double width, pps, duration;
        Expected expected;
    };
    // clang-format off
    const Case cases[] = {
        {"a minute on 600 points: the end's tick lies too near the edge for a label",
         600, 10, 60,
         {{0, 100, 200, 300, 400, 500, 600}, {100, 200, 300, 400, 500}, {50, 150, 250, 350, 450, 550}}},
        {"nothing recorded: one tick at the start", 600, 6000, 0, {{0}, {}, {}}},
        {"too narrow for any label", 29, 140, 1, {{0, 70, 140}, {}, {35, 105}}},
        {"a step past the end is not drawn, the half before it is", 300, 10, 25,
         {{0, 100, 200}, {100, 200}, {50, 150}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Expected got = laidOut(c.width, c.pps, c.duration);
        EXPECT_EQ(got.majors, c.expected.majors) << c.what;
        EXPECT_EQ(got.labelled, c.expected.labelled) << c.what;
        EXPECT_EQ(got.minors, c.expected.minors) << c.what;
    }
}

TEST(ScrubberTicksTest, LabelsReadAsMinutesAndSecondsAndHalvesWithTheirTenths) {
    const struct {
        const char* what;
        double width;
        double pointsPerSecond;
        double duration;
        QStringList labels;
    } cases[] = {
        {"two-minute steps", 1000, 1, 500, {"2:00", "4:00", "6:00", "8:00"}},
        {"whole seconds", 400, 70, 5, {"0:01", "0:02", "0:03", "0:04", "0:05"}},
        {"half seconds, no two labels alike", 400, 140, 2.5, {"0:00.5", "0:01.0", "0:01.5", "0:02.0", "0:02.5"}},
    };
    for (const auto& c : cases) {
        QStringList labels;
        for (const RulerMark& mark : ScrubberTicks::marks(c.width, c.pointsPerSecond, c.duration)) {
            if (!mark.label.isEmpty()) labels << mark.label;
        }
        EXPECT_EQ(labels, c.labels) << c.what;
    }
}

// Ticks are short marks standing on the ruler's bottom edge, a step's tick twice as tall as the
// half-step's; the rest of the ruler's height is left to the labels.
TEST(ScrubberTicksTest, TicksStandShortOnTheBottomEdge) {
    const QColor ground(20, 20, 24);
    QImage ruler(600, 12, QImage::Format_RGB32);
    ruler.fill(ground);
    QPainter painter(&ruler);
    // A minute on 600 points: steps every 100 points, half steps between.
    ScrubberTicks::draw(painter, QSizeF(ruler.size()), 10, 60);
    painter.end();
    struct Case {
        const char* what;
        int x;
        int height;
    };
    const Case cases[] = {
        {"the start's tick", 0, 4},
        {"a labelled step", 200, 4},
        {"a half step", 250, 2},
        {"between ticks, clear of the labels", 175, 0},
    };
    for (const Case& c : cases) {
        for (int y = 0; y < ruler.height(); ++y) {
            const bool marked = ruler.pixelColor(c.x, y) != ground;
            EXPECT_EQ(marked, y >= ruler.height() - c.height) << c.what << " at y " << y;
        }
    }
}

}  // namespace
}  // namespace lumivid
