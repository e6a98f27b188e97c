/*
 * Tests `FramePipeline<Item>::run`, which takes a frame count, limits, a stop flag and three
 * stages (produce, work, consume), each called with a frame index and that frame's item. The
 * checks are that consume sees every frame in index order even when work finishes out of order,
 * that frames between produce and consume never exceed `framesInFlight`, that the first failing
 * stage ends the run with its error, that a cancel ends it, how `forFrames` sizes the limits from
 * a memory budget, and that zero frames calls no stage.
 */
#include "core/pipeline/frame_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace lumivid {
namespace {

struct Item {
    // -1 marks a stage that never ran on this item.
    int produced = -1;
    int worked = -1;
};

struct Counters {
    std::atomic<int> inFlight{0};
    std::atomic<int> mostInFlight{0};

    // Counts a frame entering on produce, and `consume` counts it out again, so the peak measures
    // the frames held in between. The loop raises `mostInFlight` to `now`; a failed
    // `compare_exchange_weak` reloads `seen`, and the loop stops once `seen` is already at least
    // `now`.
    void enter() {
        const int now = ++inFlight;
        int seen = mostInFlight.load();
        while (now > seen && !mostInFlight.compare_exchange_weak(seen, now)) {
        }
    }
};

// Work that takes an uneven time, so frames finish out of order.
void unevenPause(int index) { std::this_thread::sleep_for(std::chrono::microseconds((index * 7919) % 5 * 300)); }

TEST(FramePipeline, ConsumesEveryFrameInOrderWithBoundedFramesInFlight) {
    for (const PipelineLimits limits : {PipelineLimits{1, 1}, PipelineLimits{4, 3}, PipelineLimits{8, 16}}) {
        Counters counters;
        StopFlag cancel;
        std::vector<int> consumed;
        const Status result = FramePipeline<Item>::run(
            60, limits, cancel,
            [&](int i, Item& item) {
                counters.enter();
                item.produced = i;
                return success();
            },
            [&](int i, Item& item) {
                unevenPause(i);
                // Copied from the produce stage, so consume can check that all three stages saw
                // the same item for its index.
                item.worked = item.produced;
                return success();
            },
            [&](int i, Item& item) {
                EXPECT_EQ(item.worked, i);
                consumed.push_back(i);
                --counters.inFlight;
                return success();
            });
        ASSERT_TRUE(result.ok());
        std::vector<int> expected(60);
        for (int i = 0; i < 60; ++i) expected[i] = i;
        EXPECT_EQ(consumed, expected) << limits.workers << " workers";
        EXPECT_LE(counters.mostInFlight.load(), limits.framesInFlight) << limits.workers << " workers";
    }
}

enum class FailingStage { produce, work, consume };

TEST(FramePipeline, TheFirstFailureEndsTheRun) {
    for (const FailingStage failing : {FailingStage::produce, FailingStage::work, FailingStage::consume}) {
        StopFlag cancel;
        int lastConsumed = -1;
        const Error broken{ErrorDomain::lumivid, "frame 20 is broken"};
        // Builds a stage that fails at frame 20 only when it is the stage under test in this
        // round, and succeeds otherwise.
        auto failAt20 = [&](FailingStage stage) {
            return [&, stage](int i, Item&) -> Status {
                if (stage == failing && i == 20) return broken;
                return success();
            };
        };
        const Status result =
            FramePipeline<Item>::run(100, PipelineLimits{4, 8}, cancel, failAt20(FailingStage::produce),
                                     failAt20(FailingStage::work), [&](int i, Item& item) -> Status {
                                         // The consume check fails before `lastConsumed` is set,
                                         // so frame 20 is never recorded.
                                         if (auto ok = failAt20(FailingStage::consume)(i, item); !ok) return ok;
                                         lastConsumed = i;
                                         return success();
                                     });
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), broken);
        // Frames 0 to 19 are consumed whichever stage fails; no later frame reaches consume, even
        // one already produced or worked ahead.
        EXPECT_EQ(lastConsumed, 19);
    }
}

TEST(FramePipeline, ACancelStopsBeforeTheNextFrame) {
    StopFlag cancel;
    int consumedCount = 0;
    const Status result = FramePipeline<Item>::run(
        1000, PipelineLimits{4, 8}, cancel, [](int, Item&) { return success(); },
        [](int i, Item&) {
            unevenPause(i);
            return success();
        },
        [&](int i, Item&) {
            ++consumedCount;
            // The cancel comes during frame 10's consume: the run ends with a cancellation error
            // after 11 frames, 0 to 10, and frame 11 is not consumed.
            if (i == 10) cancel.cancel();
            return success();
        });
    ASSERT_FALSE(result.ok());
    EXPECT_TRUE(isCancellation(result.error()));
    EXPECT_EQ(consumedCount, 11);
}

TEST(PipelineLimits, FramesInFlightFitTheMemoryBudget) {
    // `hardware_concurrency` may report 0; the count is held at one core at least.
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    struct Case {
        std::size_t bytesPerFrame;
        std::size_t budget;
        int inFlight;
    };
    // The highest count is one frame per core plus two, and never below 3; the big-frame case
    // holds 384 / 64 = 6 frames, and a frame larger than the whole budget still gets 3.
    const int most = std::max(3, cores + 2);
    const Case cases[] = {
        {1 * kMiB, 384 * kMiB, most},                // small frames: one per core, one decoding, one encoding
        {64 * kMiB, 384 * kMiB, std::min(6, most)},  // big frames: what the budget holds
        {500 * kMiB, 384 * kMiB, 3},                 // never fewer than three
    };
    for (const auto& c : cases) {
        const PipelineLimits limits = PipelineLimits::forFrames(c.bytesPerFrame, c.budget);
        EXPECT_EQ(limits.framesInFlight, c.inFlight) << c.bytesPerFrame;
        EXPECT_LE(limits.workers, limits.framesInFlight);
        EXPECT_GE(limits.workers, 1);
    }
}

TEST(FramePipeline, NoFramesIsNoWork) {
    StopFlag cancel;
    int calls = 0;
    auto count = [&](int, Item&) {
        ++calls;
        return success();
    };
    // With zero frames the run succeeds without calling any stage.
    EXPECT_TRUE((FramePipeline<Item>::run(0, PipelineLimits{2, 4}, cancel, count, count, count).ok()));
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace lumivid
