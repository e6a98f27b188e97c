#include "platform/screen/frame_buffer_pool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "support/held_on_threads.h"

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
    constexpr uint32_t kFrames = 3000;
    auto pool = poolOf(kBuffers, kWords * sizeof(uint32_t));

    struct Frame {
        std::shared_ptr<X11ImageBuffer> buffer;
        uint32_t stamp = 0;
    };
    std::atomic<int> overwritten{0};
    test::HeldOnThreads<Frame> holders(4, std::chrono::microseconds(300), [&](const Frame& frame) {
        const auto* words = reinterpret_cast<const uint32_t*>(frame.buffer->data());
        if (std::any_of(words, words + kWords, [&](uint32_t w) { return w != frame.stamp; })) ++overwritten;
    });

    uint32_t delivered = 0;
    std::jthread capture([&] {
        while (delivered < kFrames) {
            std::shared_ptr<X11ImageBuffer> buffer = pool->take();
            if (!buffer) {
                std::this_thread::yield();  // every buffer held: the tick is skipped
                continue;
            }
            const uint32_t stamp = delivered + 1;
            auto* words = reinterpret_cast<uint32_t*>(buffer->data());
            std::fill(words, words + kWords, stamp);
            const Frame frame{std::move(buffer), stamp};
            holders.hand(stamp, frame);
            if (stamp % 3 == 0) holders.hand(stamp + 1, frame);
            ++delivered;
        }
    });
    capture.join();
    holders.finish();

    EXPECT_EQ(overwritten.load(), 0);
    EXPECT_EQ(delivered, kFrames);
    // Every buffer came home.
    EXPECT_EQ(pool->available(), kBuffers);
}

// Which of `pages` pages from `start` this process's page tables hold, from /proc/self/pagemap
// (bit 63 of each page's entry; readable by the process itself without privileges).
std::vector<bool> pagesMapped(const uint8_t* start, std::size_t pages) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<bool> mapped(pages, false);
    const int fd = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return mapped;
    for (std::size_t i = 0; i < pages; ++i) {
        uint64_t entry = 0;
        const auto at = static_cast<off_t>((reinterpret_cast<std::uintptr_t>(start) / page + i) * sizeof entry);
        if (::pread(fd, &entry, sizeof entry, at) == static_cast<ssize_t>(sizeof entry)) mapped[i] = (entry >> 63) != 0;
    }
    ::close(fd);
    return mapped;
}

// A segment another process fills (the X server's pictures) is in this process's page tables
// once made ready for reading, so the encoder's first read of each frame takes no page faults;
// the pages around a span that is not whole pages are left alone.
TEST(FrameBufferPoolTest, SharedMemoryIsMappedForReadingUpFront) {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPages = 16;
    struct Case {
        const char* name;
        std::size_t offset;  // bytes into the segment
        std::size_t bytes;
        std::size_t firstPage;  // the pages that must be mapped afterwards, the rest not
        std::size_t lastPage;
    };
    const Case cases[] = {
        {"the whole segment", 0, kPages * page, 0, kPages - 1},
        {"from the middle of a page to the middle of another", page + page / 2, 3 * page, 1, 4},
        {"one byte", 7 * page + 9, 1, 7, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = ::shmget(IPC_PRIVATE, kPages * page, IPC_CREAT | 0600);
        ASSERT_GE(id, 0);
        void* address = ::shmat(id, nullptr, 0);
        ::shmctl(id, IPC_RMID, nullptr);
        ASSERT_NE(address, reinterpret_cast<void*>(-1));
        const auto* segment = static_cast<const uint8_t*>(address);
        ASSERT_EQ(pagesMapped(segment, kPages), std::vector<bool>(kPages, false)) << "a fresh segment maps nothing";

        mapPagesForReading(segment + c.offset, c.bytes);
        std::vector<bool> expected(kPages, false);
        for (std::size_t i = c.firstPage; i <= c.lastPage; ++i) expected[i] = true;
        EXPECT_EQ(pagesMapped(segment, kPages), expected);
        ::shmdt(address);
    }
}

}  // namespace
}  // namespace lumivid
