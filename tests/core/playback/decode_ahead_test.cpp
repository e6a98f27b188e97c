#include "core/playback/decode_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>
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

    // Waits for the decoding thread to fill the queue and rest.
    static bool waitForFullQueue(const DecodeAhead& ahead, std::size_t capacity) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ahead.queued() < capacity) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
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
        int firstShows;  // the picture the composition shows at the time sought itself
    };
    auto ahead = open({}, {30, 4});
    ASSERT_TRUE(ahead->next().has_value());
    ASSERT_TRUE(ahead->next().has_value());
    std::uint64_t lastSerial = 0;
    // At 0.051 s frame 1 (0.033 s) is on screen: frame 2 (0.067 s) is nearer but not yet shown.
    for (const Step& step : {Step{1.0, 30, 30}, Step{0.5, 15, 15}, Step{1.99, 59, 59}, Step{0.051, 1, 1},
                             Step{-4, 0, 0}, Step{1.0 + 1 / 120.0, 30, 30}}) {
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
            EXPECT_EQ(shown(frame), i == step.firstIndex ? step.firstShows : static_cast<int>(i));
        }
    }
    // Past the end: the end shows the last frame, then nothing; a seek back brings frames again.
    ahead->seek(50);
    const auto end = ahead->next();
    ASSERT_TRUE(end && *end);
    EXPECT_EQ((*end)->index, 59);
    EXPECT_EQ(shown(end), 59);
    EXPECT_FALSE(ahead->next().has_value());
    ahead->seek(0);
    EXPECT_EQ(shown(ahead->next()), 0);
}

TEST_F(DecodeAheadTest, TheFrameAtASeekIsDecodedForTheTimeSought) {
    struct Case {
        double fps;
        double start;  // where decoding starts (a seek when `seek` is set)
        bool seek;
        std::int64_t index;
        std::vector<int> shows;  // the first frames' pictures
    };
    // At 10 frames a second, grid time 0.2 shows picture 6 and 0.3 picture 9: 0.24 itself shows 7.
    for (const Case& c : {Case{10, 0.24, true, 2, {7, 9, 12}}, Case{10, 0.24, false, 2, {7, 9, 12}},
                          Case{30, 1.51, true, 45, {45, 46}}, Case{10, 2.0, true, 19, {59}}}) {
        SCOPED_TRACE(c.start);
        std::unique_ptr<DecodeAhead> ahead;
        if (c.seek) {
            ahead = open({}, {c.fps, 3});
            ahead->seek(c.start);
        } else {
            auto composition = ReelComposition::build(*reel_, {});
            ASSERT_TRUE(composition.ok());
            composition_.emplace(std::move(*composition));
            auto source = CompositionFrameSource::open(*composition_, reel_->sourceSize());
            ASSERT_TRUE(source.ok());
            ahead = std::make_unique<DecodeAhead>(std::move(*source), DecodeAhead::Options{c.fps, 3}, c.start);
        }
        for (std::size_t i = 0; i < c.shows.size(); ++i) {
            const auto frame = ahead->next();
            ASSERT_TRUE(frame && *frame);
            EXPECT_EQ((*frame)->index, c.index + static_cast<std::int64_t>(i));
            EXPECT_DOUBLE_EQ((*frame)->outputSeconds, i == 0 ? c.start : static_cast<double>(c.index + i) / c.fps);
            EXPECT_EQ(shown(frame), c.shows[i]);
        }
    }
}

TEST_F(DecodeAheadTest, AMovieTimeDecodedLatelyIsNotDecodedAgain) {
    // A step moves decoding to `at`: a seek, or with `cut` a new timeline with that cut laid
    // over the same movies, or with `played` it plays that many frames on from where it stands.
    // With one frame queued at most, the frames a step decodes are those asked for and the one
    // queued after them; those kept from before cost no decoding.
    struct Step {
        double at;
        std::optional<std::pair<double, double>> cut;
        int shows;  // the picture of the frame at `at`
        std::int64_t decodedAnew;
        int played = 0;
    };
    struct Case {
        const char* name;
        std::size_t picturesKept;  // the bound, in pictures of the reel
        std::vector<Step> steps;
    };
    const Step first{1.0, std::nullopt, 30, 2};
    const Case cases[] = {
        {"a seek back to the frame shown", 12, {first, {1.0, std::nullopt, 30, 0}}},
        {"a seek on to the frame decoded ahead", 12, {first, {31 / 30.0, std::nullopt, 31, 1}}},
        {"a seek far away", 12, {first, {0.5, std::nullopt, 15, 2}}},
        // Output 1.0 still shows second 1.0 of the recording when the cut comes after it.
        {"a new timeline keeping the movie time", 12, {first, {1.0, std::pair{1.5, 1.8}, 30, 0}}},
        {"a new timeline moving it", 12, {first, {1.0, std::pair{0.2, 0.5}, 39, 2}}},
        {"back to a place within the bound", 4, {first, {0.5, std::nullopt, 15, 2}, {1.0, std::nullopt, 30, 0}}},
        {"back to a place the bound has dropped", 2, {first, {0.5, std::nullopt, 15, 2}, {1.0, std::nullopt, 30, 2}}},
        // Twenty frames played on from frame 30 keep the newest twelve decoded: from frame 40 on.
        {"back to a frame played lately", 64, {first, {0, std::nullopt, 0, 20, 20}, {1.5, std::nullopt, 45, 0}}},
        {"back to a frame played longer ago", 64, {first, {0, std::nullopt, 0, 20, 20}, {1.2, std::nullopt, 36, 2}}},
    };
    auto whole = ReelComposition::build(*reel_, {});
    ASSERT_TRUE(whole.ok());
    auto probe = CompositionFrameSource::open(*whole, reel_->sourceSize());
    ASSERT_TRUE(probe.ok());
    const auto pictures = probe->picturesAt(0);
    ASSERT_TRUE(pictures.ok());
    const std::size_t pictureBytes = DecodedPictureCache::bytesOf(*pictures);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto ahead = open({}, {30, 1, c.picturesKept * pictureBytes});
        // The frame at the start, decoded and queued before the steps begin.
        ASSERT_TRUE(waitForFullQueue(*ahead, 1));
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.at);
            const std::int64_t before = ahead->decodedCount();
            if (step.played > 0) {
                ahead->setPlaying(true);
                for (int i = 0; i < step.played; ++i) ASSERT_TRUE(ahead->next().has_value());
                ahead->setPlaying(false);
                ASSERT_TRUE(waitForFullQueue(*ahead, 1));
                EXPECT_EQ(ahead->decodedCount() - before, step.decodedAnew);
                continue;
            }
            if (step.cut) {
                ProjectSettings settings;
                settings.cuts.push_back(CutSegment{Uuid::random(), step.cut->first, step.cut->second});
                auto composition = ReelComposition::build(*reel_, settings);
                ASSERT_TRUE(composition.ok());
                ASSERT_TRUE(ahead->readsMoviesOf(*composition));
                ahead->recompose(*composition, step.at);
            } else {
                ahead->seek(step.at);
            }
            EXPECT_EQ(shown(ahead->next()), step.shows);
            ASSERT_TRUE(waitForFullQueue(*ahead, 1));
            EXPECT_EQ(ahead->decodedCount() - before, step.decodedAnew);
        }
    }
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

// A stop empties the queue, which leaves room to decode: the thread must still end at once, not
// decode on to the reel's end (which, for a long reel, kept a closing editor waiting).
TEST_F(DecodeAheadTest, AStopDecodesNothingMore) {
    auto ahead = open({}, {30, 1});
    ASSERT_TRUE(ahead->next().has_value());
    ASSERT_TRUE(waitForFullQueue(*ahead, 1));
    const std::int64_t before = ahead->decodedCount();
    ASSERT_LT(before, ahead->frameCount());
    ahead->stop();
    EXPECT_EQ(ahead->decodedCount(), before);
}

// Ended while the thread rests on a full queue or decodes a seek's first frame: the end (the
// stop the destructor makes, then its join) leaves the thread where it was, with no more decoded
// than the queue holds and the frame under way, and nothing more to take.
TEST_F(DecodeAheadTest, EndsWhileDecodingWithAFullQueue) {
    const struct {
        const char* when;
        std::size_t capacity;
        bool seek;
    } cases[] = {{"a full queue of one", 1, false}, {"a full queue of three", 3, false}, {"decoding a seek", 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        auto ahead = open({}, {30, c.capacity});
        ASSERT_TRUE(waitForFullQueue(*ahead, c.capacity));
        const auto full = static_cast<std::int64_t>(c.capacity);
        EXPECT_EQ(ahead->decodedCount(), full) << "resting, the queue full";
        if (c.seek) ahead->seek(1.0);
        ahead->stop();
        // Before a seek the queue's frames; after one, at most a queue more and the one under way.
        EXPECT_LE(ahead->decodedCount(), full + (c.seek ? full + 1 : 0));
        EXPECT_LT(ahead->decodedCount(), ahead->frameCount());
        EXPECT_EQ(ahead->queued(), 0u);
        EXPECT_FALSE(ahead->next().has_value());
        ahead.reset();  // the destructor's stop and join, after a stop: it returns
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
