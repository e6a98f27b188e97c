#pragma once

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "core/common/error.h"
#include "core/pipeline/pipeline_limits.h"
#include "core/pipeline/stop_flag.h"

namespace lumivid {

// Moves frames 0 .. total-1 through three stages so that every core works:
//   produce  on one thread, in order (decoding must run forward through the movie);
//   work     on a pool of worker threads, in any order (drawing, quantising);
//   consume  on the calling thread, in order (the encoder takes frames in sequence).
// Frames live in a ring of `framesInFlight` slots that are reused (their pictures keep their
// memory), so memory stays flat however many frames pass. The first failure of any stage, or
// the stop flag seen before a frame is consumed, ends the run; run() returns only after every
// thread has stopped.
template <typename Frame>
class FramePipeline {
public:
    using Stage = std::function<Status(int index, Frame& frame)>;

    static Status run(int total, PipelineLimits limits, const StopFlag& stop, const Stage& produce, const Stage& work,
                      const Stage& consume) {
        FramePipeline pipeline(limits);
        return pipeline.go(total, stop, produce, work, consume);
    }

private:
    enum class SlotState { free, produced, done };
    struct Slot {
        Frame frame{};
        SlotState state = SlotState::free;
        std::optional<Error> error;
    };

    explicit FramePipeline(PipelineLimits limits)
        : workers_(std::max(1, limits.workers)), slots_(static_cast<std::size_t>(std::max(1, limits.framesInFlight))) {}

    Slot& slotOf(int index) { return slots_[static_cast<std::size_t>(index) % slots_.size()]; }

    void produceAll(int total, const StopFlag& stop, const Stage& produce) {
        for (int i = 0; i < total; ++i) {
            Slot& slot = slotOf(i);
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || slot.state == SlotState::free; });
                if (stop_) return;
            }
            // Stopped work decodes nothing more; the slot carries the stop to the consumer,
            // which may already be waiting for it.
            Status produced = stop.isStopped() ? Status(cancellationError()) : produce(i, slot.frame);
            std::lock_guard lock(mutex_);
            if (!produced) {
                slot.error = produced.error();
                slot.state = SlotState::done;
                changed_.notify_all();
                return;
            }
            slot.state = SlotState::produced;
            queue_.push_back(i);
            changed_.notify_all();
        }
    }

    void workLoop(const Stage& work) {
        for (;;) {
            int index = 0;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                index = queue_.front();
                queue_.pop_front();
            }
            Slot& slot = slotOf(index);
            Status worked = work(index, slot.frame);
            std::lock_guard lock(mutex_);
            if (!worked) slot.error = worked.error();
            slot.state = SlotState::done;
            changed_.notify_all();
        }
    }

    Status go(int total, const StopFlag& stop, const Stage& produce, const Stage& work, const Stage& consume) {
        Status result = success();
        {
            std::vector<std::jthread> threads;
            // Whatever way this block is left, the threads are told to stop before they are
            // joined, so none is left waiting for a slot that will never free up.
            struct StopAll {
                FramePipeline& p;
                ~StopAll() {
                    std::lock_guard lock(p.mutex_);
                    p.stop_ = true;
                    p.changed_.notify_all();
                }
            };
            threads.emplace_back([&] { produceAll(total, stop, produce); });
            for (int w = 0; w < workers_; ++w) threads.emplace_back([&] { workLoop(work); });
            StopAll stopAll{*this};

            for (int i = 0; i < total; ++i) {
                if (stop.isStopped()) {
                    result = cancellationError();
                    break;
                }
                Slot& slot = slotOf(i);
                {
                    std::unique_lock lock(mutex_);
                    changed_.wait(lock, [&] { return slot.state == SlotState::done; });
                    if (slot.error) {
                        result = *slot.error;
                        break;
                    }
                }
                if (Status consumed = consume(i, slot.frame); !consumed) {
                    result = consumed;
                    break;
                }
                std::lock_guard lock(mutex_);
                slot.state = SlotState::free;
                changed_.notify_all();
            }
        }
        return result;
    }

    int workers_ = 1;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<int> queue_;
    bool stop_ = false;
};

}  // namespace lumivid
