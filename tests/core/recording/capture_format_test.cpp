/*
 * Tests that CaptureFormat::make rounds a captured size down to even whole pixels, derives a bit
 * rate and a key-frame spacing from size and rate, refuses inputs it cannot record, and turns a
 * format into movie-writer settings for live recording. Table-driven cases feed make and check the
 * fields of the returned format.
 */
#include "core/recording/capture_format.h"

#include <gtest/gtest.h>

#include <limits>

namespace lumivid {
namespace {

struct Case {
    double width;
    double height;
    int fps;
    int evenWidth;
    int evenHeight;
    std::int64_t bitRate;
};

TEST(CaptureFormat, EvenSizeBitRateAndKeyFrames) {
    // Expected rates are width·height·fps·0.12, rounded down, with 8,000,000 as the least:
    // 1920·1080·60·0.12 = 14,929,920, while 1920·1080·30 gives 7,464,960 and so expects 8,000,000.
    const Case table[] = {
        {1919.6, 1079.4, 60, 1918, 1078, 14'886'748}, {1920, 1080, 60, 1920, 1080, 14'929'920},
        {3456, 2234, 60, 3456, 2234, 55'589'068},     {1920, 1080, 30, 1920, 1080, 8'000'000},
        {1280, 720, 30, 1280, 720, 8'000'000},        {3.9, 3.9, 60, 2, 2, 8'000'000},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.width);
        const auto format = CaptureFormat::make(c.width, c.height, c.fps, VideoCodec::h264);
        ASSERT_TRUE(format);
        EXPECT_EQ(format->width, c.evenWidth);
        EXPECT_EQ(format->height, c.evenHeight);
        EXPECT_EQ(format->bitRate, c.bitRate);
        // Half a second of frames, so 60 fps expects 30.
        EXPECT_EQ(format->maxKeyFrameInterval, c.fps / 2);
    }
}

// At 1 fps, half gives 0, yet the expected interval is 1.
TEST(CaptureFormat, AKeyFrameAtLeastEveryFrameAtOneFrameASecond) {
    const auto format = CaptureFormat::make(640, 360, 1, VideoCodec::h264);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->maxKeyFrameInterval, 1);
}

TEST(CaptureFormat, RefusesSizesAndRatesThatCannotBeRecorded) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A width of 1.5 rounds down to an even 0, so it is refused like NaN, infinity and negative
    // sizes.
    const std::tuple<double, double, int> table[] = {
        {nan, 100, 60},  {100, inf, 60}, {1.5, 100, 60},     {-20, 100, 60},
        {1e12, 100, 60}, {100, 100, 0},  {100, 100, 100000},
    };
    for (const auto& [w, h, fps] : table) {
        SCOPED_TRACE(w);
        EXPECT_FALSE(CaptureFormat::make(w, h, fps, VideoCodec::h264));
    }
}

TEST(CaptureFormat, WriterSettingsSuitRecording) {
    const auto format = CaptureFormat::make(640, 360, 30, VideoCodec::hevc);
    ASSERT_TRUE(format);
    const MovieWriterSettings settings = format->writerSettings(SoundTrack::aac);
    EXPECT_EQ(settings.codec, VideoCodec::hevc);
    EXPECT_EQ(settings.maxBFrames, 0);
    // Half of 30 fps.
    EXPECT_EQ(settings.maxKeyFrameInterval, 15);
    EXPECT_EQ(settings.entropyCoding, H264EntropyCoding::cavlc);
    EXPECT_EQ(settings.index, MovieIndex::fragmented);
    EXPECT_EQ(settings.encoderLatency, EncoderLatency::immediate);
    EXPECT_EQ(settings.soundChannels, 1);
    EXPECT_EQ(settings.soundBitRate, 128'000);
    EXPECT_EQ(format->writerSettings(SoundTrack::none).sound, SoundTrack::none);
}

}  // namespace
}  // namespace lumivid
