#include "app/polish/background.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include <QLoggingCategory>
#include <QThread>

namespace lumivid {

namespace {

Q_LOGGING_CATEGORY(backgroundLog, "lumivid.app")

}  // namespace

void yieldToTheInterface() {
    // On Linux the nice value belongs to each thread, and a new thread starts with its creator's.
    // An ordinary process may raise it but not lower it again, so the pool's threads keep it
    // for their life.
    constexpr int kNicer = 10;
    thread_local bool lowered = false;
    if (lowered) {
        return;
    }
    lowered = true;
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, thread);
    if (errno != 0 || ::setpriority(PRIO_PROCESS, thread, std::min(current + kNicer, 19)) != 0) {
        qCDebug(backgroundLog) << "a background thread keeps its priority, error" << errno;
    }
}

// The requests of each key: the one waiting to start (the latest asked) and whether a runner
// for the key is queued or running. Shared with the runners, which may outlive nothing but
// the queue's destructor, which waits for them.
struct BackgroundQueue::Coalescer {
    struct Slot {
        std::function<void()> next;
        bool active = false;
    };
    std::mutex mutex;
    std::map<std::string, Slot> byKey;
};

int BackgroundQueue::defaultThreadCount() { return std::max(1, QThread::idealThreadCount() - 1); }

BackgroundQueue::BackgroundQueue(int maxThreads, Threads threads)
    : owned_(std::make_unique<QThreadPool>()),
      pool_(owned_.get()),
      threads_(threads),
      coalescer_(std::make_shared<Coalescer>()) {
    pool_->setMaxThreadCount(std::max(1, maxThreads));
}

BackgroundQueue::BackgroundQueue(QThreadPool& pool, Threads threads)
    : pool_(&pool), threads_(threads), coalescer_(std::make_shared<Coalescer>()) {}

BackgroundQueue::~BackgroundQueue() {
    {
        // Requests waiting behind a running one of their key are dropped with the rest.
        const std::lock_guard lock(coalescer_->mutex);
        for (auto& [key, slot] : coalescer_->byKey) {
            slot.next = nullptr;
        }
    }
    // A borrowed pool holds other code's work too and is left alone: the requests started
    // there hold everything they use (never this queue) and finish on their own.
    if (owned_) {
        owned_->clear();
        owned_->waitForDone();
    }
}

void BackgroundQueue::submit(std::function<void()> task, BackgroundPriority priority) {
    const bool yield = threads_ == Threads::belowInterface;
    pool_->start(
        [yield, task = std::move(task)] {
            if (yield) {
                yieldToTheInterface();
            }
            task();
        },
        static_cast<int>(priority));
}

void BackgroundQueue::submitLatest(const std::string& key, std::function<void()> task, BackgroundPriority priority) {
    {
        const std::lock_guard lock(coalescer_->mutex);
        Coalescer::Slot& slot = coalescer_->byKey[key];
        slot.next = std::move(task);
        if (slot.active) {
            // The runner of this key takes the newest request when it gets to it.
            return;
        }
        slot.active = true;
    }
    // One runner per key: it runs the latest request, then any asked meanwhile, then ends. The
    // next request is taken on the pool's thread, so waitForDone() also waits for it.
    submit(
        [coalescer = coalescer_, key] {
            for (;;) {
                std::function<void()> next;
                {
                    const std::lock_guard lock(coalescer->mutex);
                    const auto it = coalescer->byKey.find(key);
                    if (it == coalescer->byKey.end() || !it->second.next) {
                        if (it != coalescer->byKey.end()) {
                            coalescer->byKey.erase(it);
                        }
                        return;
                    }
                    next = std::move(it->second.next);
                    it->second.next = nullptr;
                }
                next();
            }
        },
        priority);
}

void BackgroundQueue::waitForDone() { pool_->waitForDone(); }

}  // namespace lumivid
