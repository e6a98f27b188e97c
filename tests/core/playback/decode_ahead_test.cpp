#include "core/playback/decode_ahead.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/composition/reel_fixtures.h"

namespace lumivid {
namespace {

// A 2 s counting reel at 30 fps: each picture shows its own frame number.
class DecodeAheadTest : public test::SharedReelTest<DecodeAheadTest> {
public:
    static test::ReelSpec reelSpec() { return {.screen = {2.0, 30, false}, .camera = std::nullopt}; }

protected:
    std::unique_ptr<DecodeAhead> open(const ProjectSettings& settings, DecodeAhead::Options options) {
        auto composition = ReelComposition::build(*reel_, settings);
        EXPECT_TRUE(composition.ok());
        composition_.emplace(std::move(*composition));
        auto ahead = DecodeAhead::open(*composition_, reel_->sourceSize(), options);
        EXPECT_TRUE(ahead.ok());
        return std::move(*ahead);
    }

    // The frame number a taken frame shows.
    static int shown(const std::optional<Result<AheadFrame>>& frame) {
        if (!frame || !*frame) return -1;
        return test::countedIndex((*frame)->pictures.screen.toImage());
    }

    std::optional<ReelComposition> composition_;
};

TEST_F(DecodeAheadTest, FramesComeInOrderAsTheCompositionShowsThem) {
    struct Case {
        const char* name;
        double fps;
        double speed;  // over the whole reel
    };
    for (const Case& c :
         {Case{"at the movie's rate", 30, 1}, Case{"at a higher rate", 60, 1}, Case{"twice as fast", 30, 2}}) {
        SCOPED_TRACE(c.name);
        ProjectSettings settings;
        if (c.speed != 1) settings.speeds.push_back(SpeedSegment{Uuid::random(), 0, 2, c.speed});
        auto ahead = open(settings, {c.fps, 3});
        auto direct = CompositionFrameSource::open(*composition_, reel_->sourceSize());
        ASSERT_TRUE(direct.ok());
        EXPECT_EQ(ahead->frameCount(), std::llround(2.0 / c.speed * c.fps));
        for (std::int64_t i = 0; i < ahead->frameCount(); ++i) {
            const auto frame = ahead->next();
            ASSERT_TRUE(frame && *frame) << i;
            EXPECT_EQ((*frame)->index, i);
            EXPECT_DOUBLE_EQ((*frame)->outputSeconds, static_cast<double>(i) / c.fps);
            auto expected = direct->picturesAt((*frame)->outputSeconds);
            ASSERT_TRUE(expected.ok());
            EXPECT_EQ(shown(frame), test::countedIndex(expected->screen.toImage())) << i;
            EXPECT_EQ((*frame)->pictures.sourceSeconds, expected->sourceSeconds);
        }
        // The end: nothing more until a seek.
        EXPECT_FALSE(ahead->next().has_value());
        EXPECT_FALSE(ahead->tryNext().has_value());
    }
}

TEST_F(DecodeAheadTest, DecodesNoMoreThanTheQueueHolds) {
    for (const std::size_t capacity : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(capacity);
        auto ahead = open({}, {30, capacity});
        std::int64_t taken = 0;
        for (int round = 0; round < 5; ++round) {
            // Whatever the thread has done so far, it decoded at most what was taken plus a
            // full queue.
            EXPECT_LE(ahead->queued(), capacity);
            EXPECT_LE(ahead->decodedCount(), taken + static_cast<std::int64_t>(capacity));
            ASSERT_TRUE(ahead->next().has_value());
            ++taken;
        }
    }
}

TEST_F(DecodeAheadTest, ASeekGoesOnFromTheFrameShownThere) {
    struct Step {
        double seekTo;
        std::int64_t firstIndex;
    };
    auto ahead = open({}, {30, 4});
    ASSERT_TRUE(ahead->next().has_value());
    ASSERT_TRUE(ahead->next().has_value());
    std::uint64_t lastSerial = 0;
    for (const Step& step :
         {Step{1.0, 30}, Step{0.5, 15}, Step{1.99, 59}, Step{0.051, 1}, Step{-4, 0}, Step{1.0 + 1 / 60.0, 30}}) {
        SCOPED_TRACE(step.seekTo);
        const std::uint64_t serial = ahead->seek(step.seekTo);
        EXPECT_GT(serial, lastSerial);
        lastSerial = serial;
        for (std::int64_t i = step.firstIndex; i < std::min<std::int64_t>(step.firstIndex + 3, 60); ++i) {
            const auto frame = ahead->next();
            ASSERT_TRUE(frame && *frame);
            // Nothing decoded for the place before the seek comes through.
            EXPECT_EQ((*frame)->serial, serial);
            EXPECT_EQ((*frame)->index, i);
            EXPECT_EQ(shown(frame), static_cast<int>(i));
        }
    }
    // Past the end: nothing, and a seek back brings frames again.
    ahead->seek(50);
    EXPECT_FALSE(ahead->next().has_value());
    ahead->seek(0);
    EXPECT_EQ(shown(ahead->next()), 0);
}

TEST_F(DecodeAheadTest, AStopEndsTheThreadAndTheFrames) {
    auto ahead = open({}, {30, 2});
    ASSERT_TRUE(ahead->next().has_value());
    ahead->stop();
    EXPECT_FALSE(ahead->next().has_value());
    EXPECT_FALSE(ahead->tryNext().has_value());
    EXPECT_EQ(ahead->queued(), 0u);
    // A second stop, and the destructor after it, do nothing more.
    ahead->stop();
}

TEST_F(DecodeAheadTest, EndsWhileDecodingWithAFullQueue) {
    // Destroyed at once, while the thread decodes or waits for room: the destructor stops and
    // joins it.
    for (int i = 0; i < 3; ++i) {
        auto ahead = open({}, {30, static_cast<std::size_t>(1 + i)});
        if (i == 2) ahead->seek(1.0);
    }
}

TEST_F(DecodeAheadTest, AMissingRecordingFailsToOpen) {
    auto composition = ReelComposition::build(*reel_, {});
    ASSERT_TRUE(composition.ok());
    composition->screenURL = reel_->rawURL().parent_path() / "gone.mov";
    EXPECT_FALSE(DecodeAhead::open(*composition, reel_->sourceSize(), {}).ok());
}

}  // namespace
}  // namespace lumivid
