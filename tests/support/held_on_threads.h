#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace lumivid::test {

// A few threads that each take the items handed to them, hold one for a random while (up to
// `longestHold`), look at it with `check` and drop it there, on their own thread, as an
// encoder's threads hold and drop frames. Seeded, so each run holds alike.
template <typename Item>
class HeldOnThreads {
public:
    using Check = std::function<void(const Item&)>;

    HeldOnThreads(std::size_t threads, std::chrono::microseconds longestHold, Check check)
        : queues_(threads), check_(std::move(check)) {
        for (std::size_t i = 0; i < threads; ++i) {
            threads_.emplace_back([this, &queue = queues_[i], longestHold, seed = i + 1] {
                std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
                std::uniform_int_distribution<long long> hold(0, longestHold.count());
                for (;;) {
                    Item item;
                    {
                        std::unique_lock lock(queue.mutex);
                        queue.wake.wait(lock, [&] { return queue.done || !queue.items.empty(); });
                        if (queue.items.empty()) return;
                        item = std::move(queue.items.front());
                        queue.items.pop_front();
                    }
                    std::this_thread::sleep_for(std::chrono::microseconds(hold(random)));
                    check_(item);
                }
            });
        }
    }
    // Waits until every item handed over was looked at and dropped.
    ~HeldOnThreads() { finish(); }
    HeldOnThreads(const HeldOnThreads&) = delete;
    HeldOnThreads& operator=(const HeldOnThreads&) = delete;

    // To the thread `n` (modulo their number); a copy handed to two threads is held by both.
    void hand(std::size_t n, Item item) {
        Queue& queue = queues_[n % queues_.size()];
        {
            const std::lock_guard lock(queue.mutex);
            queue.items.push_back(std::move(item));
        }
        queue.wake.notify_one();
    }

    // Waits until every item handed over was looked at and dropped.
    void finish() {
        for (Queue& queue : queues_) {
            {
                const std::lock_guard lock(queue.mutex);
                queue.done = true;
            }
            queue.wake.notify_one();
        }
        threads_.clear();
    }

private:
    struct Queue {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Item> items;
        bool done = false;
    };

    std::vector<Queue> queues_;
    Check check_;
    std::vector<std::jthread> threads_;  // last: they stop before the queues go
};

}  // namespace lumivid::test
