/*
 * Checks the thread count and FFmpeg threading type that videoDecoderThreading picks for a picture
 * size, a threads setting and a core count.
 */
#include <gtest/gtest.h>

#include "core/media/ffmpeg_support.h"

namespace lumivid {
namespace {

// Frame threads for every screen's recording, as many as the frames' budget affords; a giant
// movie's decoder shares its pictures between slice threads instead.
TEST(DecoderThreadingTest, GiantMoviesDecodeOnSliceThreadsAlone) {
    // The cases put the limit on the pixel count. At 4096 x 4096 (16,777,216 pixels) both types
    // are kept, while 4097 x 4096 drops to slice threads alone. Single gives a count of 1 with no
    // type at any size.
    constexpr int kBoth = FF_THREAD_FRAME | FF_THREAD_SLICE;
    const struct {
        const char* name;
        int width;
        int height;
        DecoderThreads threads;
        int cores;
        DecoderThreading expected;
    } cases[] = {
        {"1080p, a thread per core", 1920, 1080, DecoderThreads::PerCore, 8, {0, kBoth}},
        {"4096 x 4096, the largest ordinary", 4096, 4096, DecoderThreads::PerCore, 8, {0, kBoth}},
        {"5K on many cores: as many frame threads as afford", 5120, 2880, DecoderThreads::PerCore, 16, {12, kBoth}},
        {"just past 4096 x 4096", 4097, 4096, DecoderThreads::PerCore, 8, {0, FF_THREAD_SLICE}},
        {"8192 x 8192", 8192, 8192, DecoderThreads::PerCore, 8, {0, FF_THREAD_SLICE}},
        {"8192 x 8192 on one thread", 8192, 8192, DecoderThreads::Single, 8, {1, 0}},
        {"1080p on one thread", 1920, 1080, DecoderThreads::Single, 8, {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecoderThreading got = videoDecoderThreading(c.width, c.height, c.threads, c.cores);
        EXPECT_EQ(got.count, c.expected.count);
        EXPECT_EQ(got.type, c.expected.type);
    }
}

}  // namespace
}  // namespace lumivid
