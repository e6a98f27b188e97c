/*
 * Checks the export choices and the arithmetic the exporter and its writers do, without encoding a
 * movie. ExportOptions turns a format, a size and a rate into a label, a frame rate and a canvas
 * for the reel's settings, and takes part in equality. The MP4 writer derives bit rate, key-frame
 * spacing and preview spacing from the canvas and rate. The exporter counts frames and scales
 * previews, and the GIF writer spreads whole-centisecond delays. The last tests check that a
 * Failure and a cancellation are told apart and that ExportCancel stays set.
 */
#include "core/export/export_options.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/export/exporter.h"
#include "core/export/gif_writer.h"
#include "core/export/mp4_writer.h"

namespace lumivid {
namespace {

struct LabelCase {
    ExportOptions options;
    std::string label;
    int frameRate;
};

// A GIF's size comes from gifWidth and its rate from gifFPS; the MP4 fields keep their defaults.
ExportOptions gif(int width, int fps) {
    ExportOptions o;
    o.format = ExportFormat::gif;
    o.gifWidth = width;
    o.gifFPS = fps;
    return o;
}

// MP4 options set by the canvas's short side and the frame rate, with the format left at its
// default of MP4.
ExportOptions mp4(int shortSide, int fps) {
    ExportOptions o;
    o.shortSide = shortSide;
    o.fps = fps;
    return o;
}

TEST(ExportOptions, LabelAndFrameRate) {
    // Default options are labelled 1080p at 60 fps, and a 2160 short side is labelled 4K. GIFs are
    // labelled by their width in px. The separator is U+00B7, a middle dot.
    const LabelCase cases[] = {
        {ExportOptions{}, "1080p \u00B7 60 fps", 60}, {mp4(2160, 30), "4K \u00B7 30 fps", 30},
        {mp4(1440, 60), "1440p \u00B7 60 fps", 60},   {mp4(720, 30), "720p \u00B7 30 fps", 30},
        {gif(640, 15), "640 px \u00B7 15 fps", 15},   {gif(480, 12), "480 px \u00B7 12 fps", 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.options.label(), c.label);
        EXPECT_EQ(c.options.frameRate(), c.frameRate) << c.label;
    }
}

// What an export the user has not changed makes: a 1080p MP4 at 60 fps in the reel's own shape,
// or, with only the format switched, a 640-pixel GIF at 15 fps.
TEST(ExportOptions, UnchangedOptionsMakeA1080p60MovieOfTheReelsShape) {
    const struct {
        const char* name;
        AspectRatio reelAspect;
        QSize canvas;
    } cases[] = {
        {"a wide reel", AspectRatio::wide, {1920, 1080}},
        {"a tall reel", AspectRatio::tall, {1080, 1920}},
        {"a square reel", AspectRatio::square, {1080, 1080}},
    };
    const ExportOptions unchanged;
    ExportOptions gifOnly;
    gifOnly.format = ExportFormat::gif;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings;
        settings.aspect = c.reelAspect;
        // A source size of 2880 × 1800 is passed, yet the canvas follows the reel's aspect, with a
        // short side of 1080 for every shape.
        EXPECT_EQ(unchanged.outputSize(settings, QSizeF(2880, 1800)), c.canvas);
        EXPECT_EQ(unchanged.format, ExportFormat::mp4);
        EXPECT_EQ(unchanged.frameRate(), 60);
        // Only the GIF's long side is checked: it is 640 whichever way the reel is turned.
        EXPECT_EQ(std::max(gifOnly.outputSize(settings, QSizeF(2880, 1800)).width(),
                           gifOnly.outputSize(settings, QSizeF(2880, 1800)).height()),
                  640);
        EXPECT_EQ(gifOnly.frameRate(), 15);
    }
}

struct SizeCase {
    const char* name;
    ExportOptions options;
    AspectRatio reelAspect;
    QSize canvas;
};

TEST(ExportOptions, CanvasFollowsTheShapeAndTheChosenFormat) {
    ExportOptions squareMp4 = mp4(1080, 60);
    squareMp4.aspect = AspectRatio::square;
    // MP4 fields are set to values that would change the canvas, so a GIF that read them would
    // come out the wrong size.
    ExportOptions gifIgnoringMp4Fields = gif(480, 12);
    gifIgnoringMp4Fields.shortSide = 2160;
    gifIgnoringMp4Fields.fps = 30;
    // For an MP4 the short side is fixed and the long one follows the shape, so 720 on a tall reel
    // gives 720 × 1280. For a GIF the long side is fixed, so 640 wide gives 640 × 360. An aspect
    // set on the options overrides the reel's.
    const SizeCase cases[] = {
        {"the reel's own shape", mp4(1080, 60), AspectRatio::wide, {1920, 1080}},
        {"the render's shape wins", squareMp4, AspectRatio::wide, {1080, 1080}},
        {"a tall reel", mp4(720, 30), AspectRatio::tall, {720, 1280}},
        {"a GIF by its long side", gif(640, 15), AspectRatio::wide, {640, 360}},
        {"a tall GIF", gif(640, 15), AspectRatio::tall, {360, 640}},
        {"a GIF ignores the MP4 fields", gifIgnoringMp4Fields, AspectRatio::wide, {480, 270}},
    };
    for (const auto& c : cases) {
        ProjectSettings settings;
        settings.aspect = c.reelAspect;
        EXPECT_EQ(c.options.outputSize(settings, QSizeF(2880, 1800)), c.canvas) << c.name;
    }
}

TEST(ExportOptions, EqualOnlyWhenEveryFieldIs) {
    ExportOptions a;
    ExportOptions b;
    EXPECT_EQ(a, b);
    b.gifWidth = 480;  // ignored by an MP4, still part of the value
    EXPECT_NE(a, b);
    b = a;
    b.aspect = AspectRatio::wide;
    EXPECT_NE(a, b);
    b = a;
    b.fill = FillMode::fill;
    EXPECT_NE(a, b);
}

TEST(ExportFormat, RawValuesAreExact) {
    // Matching is exact and case-sensitive: "mp4" and "Gif" give nothing, as do an empty string
    // and an unknown format.
    const std::pair<const char*, std::optional<ExportFormat>> cases[] = {
        {"MP4", ExportFormat::mp4}, {"GIF", ExportFormat::gif}, {"mp4", std::nullopt},
        {"Gif", std::nullopt},      {"", std::nullopt},         {"MOV", std::nullopt},
    };
    for (const auto& [text, format] : cases) EXPECT_EQ(exportFormatFromRaw(text), format) << text;
    EXPECT_EQ(rawValue(ExportFormat::mp4), "MP4");
    EXPECT_EQ(rawValue(ExportFormat::gif), "GIF");
    // kAllExportFormats lists MP4 first, then GIF.
    EXPECT_EQ(kAllExportFormats[0], ExportFormat::mp4);
    EXPECT_EQ(kAllExportFormats[1], ExportFormat::gif);
}

TEST(Mp4Writer, EncoderSettings) {
    struct Case {
        QSize canvas;
        int fps;
        std::int64_t bitRate;
        int keyInterval;
        int previewEvery;
    };
    // The bit rates fit max(4,000,000, width × height × fps × 0.11). For example, 1920 × 1080 × 30
    // × 0.11 = 6,842,880, while 1280 × 720 × 30 gives 3,041,280, which is raised to the 4,000,000
    // floor. Key frames come every 2 × fps frames at most. Previews come every fps / 6 frames, but
    // at least every frame, so 5 fps gives 1.
    const Case cases[] = {
        {{1280, 720}, 30, 4'000'000, 60, 5},     {{1080, 1080}, 30, 4'000'000, 60, 5},
        {{1920, 1080}, 30, 6'842'880, 60, 5},    {{1920, 1080}, 60, 13'685'760, 120, 10},
        {{3840, 2160}, 60, 54'743'040, 120, 10}, {{640, 360}, 5, 4'000'000, 10, 1},
    };
    for (const auto& c : cases) {
        const auto s = Mp4Writer::settingsFor(c.canvas, c.fps, SoundTrack::aac);
        EXPECT_EQ(s.bitRate, c.bitRate) << c.canvas.width() << "x" << c.canvas.height() << "@" << c.fps;
        EXPECT_EQ(s.maxKeyFrameInterval, c.keyInterval);
        EXPECT_EQ(s.profile, H264Profile::high);
        EXPECT_EQ(s.codec, VideoCodec::h264);
        EXPECT_EQ(s.soundBitRate, 160000);
        EXPECT_EQ(Mp4Writer::previewInterval(c.fps), c.previewEvery);
    }
}

TEST(Exporter, FrameTotals) {
    // Totals round up to whole frames: 10.01 s at 60 fps is 600.6, giving 601, and 0.001 s still
    // gives 1. Yet 6.000000000000001 s at 30 fps gives 180, not 181, so a product barely above a
    // whole number is not rounded up.
    const std::tuple<double, int, int> cases[] = {
        {10.0, 60, 600}, {10.01, 60, 601}, {0.001, 60, 1},
        {10.0, 15, 150}, {10.01, 15, 151}, {6.000000000000001, 30, 180},
    };
    for (const auto& [seconds, fps, total] : cases) {
        EXPECT_EQ(Exporter::frameTotal(seconds, fps), total) << seconds << " s at " << fps;
    }
}

TEST(GifWriter, DelaysAddUpToTheLength) {
    // fps, frames, total centiseconds
    const std::tuple<int, int, int> cases[] = {
        {15, 150, 1000}, {12, 120, 1000}, {30, 31, 103}, {10, 7, 70}, {60, 60, 100}};
    for (const auto& [fps, frames, centiseconds] : cases) {
        int sum = 0;
        for (int i = 0; i < frames; ++i) {
            const int delay = GifWriter::delayCentiseconds(i, fps);
            // Each delay is 100 / fps rounded down, or one more.
            EXPECT_GE(delay, 100 / fps) << fps;
            EXPECT_LE(delay, 100 / fps + 1) << fps;
            sum += delay;
        }
        EXPECT_EQ(sum, centiseconds) << frames << " frames at " << fps;
    }
}

TEST(Exporter, PreviewsAreAtMost640OnTheLongerSide) {
    // Previews shrink to 640 on the longer side and keep their shape, so 1920 × 1080 becomes 640 ×
    // 360. Frames already within 640 keep their size.
    const std::pair<QSize, QSize> cases[] = {
        {{480, 270}, {480, 270}},   {{640, 360}, {640, 360}},   {{960, 540}, {640, 360}},
        {{1920, 1080}, {640, 360}}, {{1080, 1920}, {360, 640}}, {{2160, 2160}, {640, 640}},
    };
    for (const auto& [frame, preview] : cases) {
        QImage image(frame, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::gray);
        EXPECT_EQ(Exporter::previewImage(image).size(), preview) << frame.width() << "x" << frame.height();
    }
}

// A failure is told to the user as such; a stop is not a failure and is told apart.
TEST(Exporter, FailuresAndStopsAreToldApart) {
    // An error made from kNothingLeft is recognised by Failure::is and is not a cancellation. A
    // cancellation error, in turn, is not a Failure.
    const auto failure = Exporter::Failure::make(Exporter::Failure::kNothingLeft);
    EXPECT_TRUE(Exporter::Failure::is(failure));
    EXPECT_FALSE(isCancellation(failure));
    EXPECT_TRUE(isCancellation(cancellationError()));
    EXPECT_FALSE(Exporter::Failure::is(cancellationError()));
}

TEST(ExportCancel, StaysSetOnceSet) {
    ExportCancel cancel;
    EXPECT_FALSE(cancel.isCancelled());
    cancel.cancel();
    EXPECT_TRUE(cancel.isCancelled());
    // A second cancel() leaves the flag set.
    cancel.cancel();
    EXPECT_TRUE(cancel.isCancelled());
}

}  // namespace
}  // namespace lumivid
