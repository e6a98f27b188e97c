#include "platform/frame_buffer_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace lumivid {
namespace {

// The pool on plain memory: no X server needed to lend and take back buffers.
std::shared_ptr<FrameBufferPool> poolOf(std::size_t buffers, std::size_t bytes) {
    auto pool = FrameBufferPool::create();
    for (std::size_t i = 0; i < buffers; ++i) pool->add(X11ImageBuffer::create(nullptr, bytes));
    return pool;
}

TEST(FrameBufferPoolTest, ABufferComesBackWhenItsLastHolderDropsIt) {
    auto pool = poolOf(2, 64);
    std::shared_ptr<X11ImageBuffer> first = pool->take();
    std::shared_ptr<X11ImageBuffer> second = pool->take();
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->data(), second->data());
    EXPECT_EQ(pool->take(), nullptr);  // every buffer out

    // Two holders of one frame: it stays out until both have let go.
    std::shared_ptr<X11ImageBuffer> copy = first;
    uint8_t* const memory = first->data();
    first.reset();
    EXPECT_EQ(pool->take(), nullptr);
    copy.reset();
    ASSERT_EQ(pool->available(), 1u);
    const std::shared_ptr<X11ImageBuffer> again = pool->take();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->data(), memory);  // the same memory, reused
}

// A capture that stopped while the encoder still holds its frames: the frames stay readable,
// and the buffers are freed when they come back rather than kept.
TEST(FrameBufferPoolTest, LoansOutliveTheSourceAndAreFreedAfterItClosed) {
    auto pool = poolOf(3, 256);
    std::shared_ptr<X11ImageBuffer> held = pool->take();
    ASSERT_TRUE(held);
    const std::weak_ptr<FrameBufferPool> watched = pool;
    pool->close();
    EXPECT_EQ(pool->available(), 0u);
    pool.reset();  // the source is gone; only the loan keeps the pool
    ASSERT_FALSE(watched.expired());
    std::memset(held->data(), 0x5a, held->capacity());
    EXPECT_EQ(held->data()[255], 0x5a);
    held.reset();
    EXPECT_TRUE(watched.expired());
}

TEST(FrameBufferPoolTest, NothingIsAddedAfterClose) {
    auto pool = poolOf(1, 16);
    pool->close();
    pool->add(X11ImageBuffer::create(nullptr, 16));
    EXPECT_EQ(pool->take(), nullptr);
}

// What a recording does to the pool: the capture thread takes buffers and writes frames into
// them while the encoder's threads hold each frame for a while and drop it on their own thread,
// some frames held on two threads at once. A buffer written again while still held would show
// in the held frame's pixels; the thread sanitizer sees any grab that is not ordered after the
// last read of the buffer.
TEST(FrameBufferPoolTest, FramesHeldAndDroppedOnOtherThreadsAreNeverOverwritten) {
    constexpr std::size_t kBuffers = 4;
    constexpr std::size_t kWords = 1024;
    constexpr int kHolders = 4;
    constexpr uint32_t kFrames = 3000;
    auto pool = poolOf(kBuffers, kWords * sizeof(uint32_t));

    struct Frame {
        std::shared_ptr<X11ImageBuffer> buffer;
        uint32_t stamp = 0;
    };
    struct Holder {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Frame> frames;
        bool done = false;
    };
    std::vector<Holder> holders(kHolders);
    std::atomic<int> overwritten{0};

    std::vector<std::jthread> threads;
    for (int h = 0; h < kHolders; ++h) {
        threads.emplace_back([&holder = holders[h], &overwritten, seed = h + 1] {
            std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
            std::uniform_int_distribution<int> holdMicroseconds(0, 300);
            for (;;) {
                Frame frame;
                {
                    std::unique_lock lock(holder.mutex);
                    holder.wake.wait(lock, [&] { return holder.done || !holder.frames.empty(); });
                    if (holder.frames.empty()) return;
                    frame = std::move(holder.frames.front());
                    holder.frames.pop_front();
                }
                // Encoding takes a while, more for some frames than for others.
                std::this_thread::sleep_for(std::chrono::microseconds(holdMicroseconds(random)));
                const auto* words = reinterpret_cast<const uint32_t*>(frame.buffer->data());
                if (std::any_of(words, words + kWords, [&](uint32_t w) { return w != frame.stamp; })) ++overwritten;
            }
        });
    }
    const auto hand = [&](Holder& holder, Frame frame) {
        {
            const std::lock_guard lock(holder.mutex);
            holder.frames.push_back(std::move(frame));
        }
        holder.wake.notify_one();
    };

    uint32_t delivered = 0;
    uint64_t withoutBuffer = 0;
    std::jthread capture([&] {
        while (delivered < kFrames) {
            std::shared_ptr<X11ImageBuffer> buffer = pool->take();
            if (!buffer) {
                ++withoutBuffer;  // every buffer held: the tick is skipped
                std::this_thread::yield();
                continue;
            }
            const uint32_t stamp = delivered + 1;
            auto* words = reinterpret_cast<uint32_t*>(buffer->data());
            std::fill(words, words + kWords, stamp);
            Frame frame{std::move(buffer), stamp};
            hand(holders[stamp % kHolders], frame);
            if (stamp % 3 == 0) hand(holders[(stamp + 1) % kHolders], frame);
            ++delivered;
        }
    });
    capture.join();
    for (Holder& holder : holders) {
        {
            const std::lock_guard lock(holder.mutex);
            holder.done = true;
        }
        holder.wake.notify_one();
    }
    threads.clear();  // joins

    EXPECT_EQ(overwritten.load(), 0);
    EXPECT_EQ(delivered, kFrames);
    // Every buffer came home.
    EXPECT_EQ(pool->available(), kBuffers);
    RecordProperty("skipped_without_buffer", static_cast<int>(withoutBuffer));
}

}  // namespace
}  // namespace lumivid
