/*
 * Checks the render sheet's text and film-strip helpers with tables of inputs and exact expected
 * outputs, looping over each table so a failing row streams its inputs into the message.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "qt_printing.h"

#include "app/render_sheet/film_progress.h"
#include "app/render_sheet/render_texts.h"

namespace lumivid {
namespace {

// Time left is elapsed over progress minus elapsed, rounded up: 0.25 done after 10 s gives 40 s in
// all, 30 s left; 61.2 s at half leaves 61.2, shown 1:02.
TEST(TimeLeft, ExtrapolatesFromTheShareDone) {
    // NaN, zero or negative inputs must fall back to the estimating text.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Under two seconds left reads as almost done, as 0.9 after 17 s leaves about 1.89 s.
    const struct {
        double progress;
        double elapsed;
        const char* shown;
    } cases[] = {
        {0.25, 10.0, "0:30 left"},  {0.5, 61.2, "1:02 left"},     {0.0625, 300.0, "75:00 left"},
        {0.5, 2.0, "0:02 left"},    {0.5, 1.9, "Almost done"},    {0.9, 17.0, "Almost done"},
        {1.0, 30.0, "Almost done"}, {0.04, 100.0, "Estimating…"}, {0.5, 1.5, "Estimating…"},
        {0.0, 20.0, "Estimating…"}, {0.5, -3.0, "Estimating…"},   {nan, 10.0, "Estimating…"},
        {0.5, nan, "Estimating…"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RenderTexts::timeLeft(c.progress, c.elapsed), QString::fromUtf8(c.shown))
            << c.progress << " after " << c.elapsed;
    }
}

// The total is raised to the index once passed; both pad to four digits without cutting longer
// numbers.
TEST(FrameCounter, ShowsTheFrameOutOfAtLeastThatMany) {
    const struct {
        int index;
        int total;
        const char* shown;
    } cases[] = {
        {0, 0, "FRAME 0000 / 0000"},
        {120, 900, "FRAME 0120 / 0900"},
        {905, 900, "FRAME 0905 / 0905"},
        {12345, 20000, "FRAME 12345 / 20000"},
    };
    for (const auto& c : cases) EXPECT_EQ(RenderTexts::frameCounter(c.index, c.total), c.shown);
}

// Progress is floored and negatives held at 0%, so only 1.0 reaches 100%.
TEST(Percent, CountsOnlyWholePercents) {
    const struct {
        double progress;
        const char* shown;
    } cases[] = {{0.0, "0%"}, {0.29, "29%"}, {0.999, "99%"}, {1.0, "100%"}, {-0.5, "0%"}};
    for (const auto& c : cases) EXPECT_EQ(RenderTexts::percent(c.progress), c.shown) << c.progress;
}

// Expected counts fit one cell per 12 units of width, floored, at least one; lit cells floor cells
// times progress, so 8 × 0.49 lights 3.
TEST(FilmCells, LightOnlyWholeCells) {
    const struct {
        qreal width;
        double progress;
        int cells;
        int lit;
    } cases[] = {
        {100, 0.5, 8, 4},  {100, 0.49, 8, 3}, {100, 1.0, 8, 8}, {24, 0.5, 2, 1},
        {23.9, 0.9, 1, 0}, {0, 0.99, 1, 0},   {0, 1.0, 1, 1},   {600, 0.0, 50, 0},
    };
    for (const auto& c : cases) {
        const int cells = FilmProgress::cellCount(c.width);
        EXPECT_EQ(cells, c.cells) << c.width;
        EXPECT_EQ(FilmProgress::litCells(cells, c.progress), c.lit) << c.width << " at " << c.progress;
    }
}

// Under an hour reads minutes, seconds and hundredths; 3725 s reads as hours, 1:02:05.
TEST(Summary, ReadsLengthCanvasAndRate) {
    const struct {
        double seconds;
        QSize size;
        int fps;
        const char* shown;
    } cases[] = {
        {14.0, {1920, 1080}, 60, "00:14.00 · 1920×1080 · 60 fps"},
        {3725.0, {1080, 1920}, 30, "1:02:05 · 1080×1920 · 30 fps"},
        {0.0, {640, 360}, 12, "00:00.00 · 640×360 · 12 fps"},
    };
    for (const auto& c : cases) EXPECT_EQ(RenderTexts::summary(c.seconds, c.size, c.fps), QString::fromUtf8(c.shown));
}

// The original ratio is named Source.
TEST(Notes, NameTheCanvasesInTheirOwnWords) {
    const struct {
        QString note;
        const char* expected;
    } cases[] = {
        {RenderTexts::canvasNote(AspectRatio::square, AspectRatio::tall),
         "Renders on a 1:1 canvas in your current Look. Your project stays 9:16."},
        {RenderTexts::canvasNote(AspectRatio::wide, AspectRatio::original),
         "Renders on a 16:9 canvas in your current Look. Your project stays Source."},
        {RenderTexts::verticalNote(AspectRatio::classic),
         "Fills a 1080×1920 frame with a window of your recording that follows the pointer and zooms — your project "
         "stays 4:3."},
        {RenderTexts::gifNote(15), "GIFs play at 15 fps without sound — right for READMEs and chat."},
    };
    for (const auto& c : cases) EXPECT_EQ(c.note, QString::fromUtf8(c.expected));
}

}  // namespace
}  // namespace lumivid
