#include "app/polish/background.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>

#include <QThread>
#include <QTimer>

#include "app/log/app_log.h"

namespace lumivid {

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
        qCDebug(lcApp) << "a background thread keeps its priority, error" << errno;
    }
}

namespace {
std::atomic<int> disposableRunning{0};
std::atomic<int> disposableLeft{0};
}  // namespace

DisposableWork::Running::Running() { disposableRunning.fetch_add(1, std::memory_order_relaxed); }
DisposableWork::Running::~Running() { disposableRunning.fetch_sub(1, std::memory_order_release); }
int DisposableWork::running() { return disposableRunning.load(std::memory_order_acquire); }

DisposableWork::Left::Left() { disposableLeft.fetch_add(1, std::memory_order_relaxed); }
DisposableWork::Left::~Left() { disposableLeft.fetch_sub(1, std::memory_order_release); }
int DisposableWork::left() { return disposableLeft.load(std::memory_order_acquire); }

// The requests of each key: the one waiting to start (the latest asked), the runners queued on
// the pool for the key (and the highest priority among them) and whether one runs. Shared with
// the runners, which outlive nothing but the queue's destructor, which waits for them.
struct BackgroundQueue::Coalescer {
    struct Slot {
        std::function<void()> next;
        int queued = 0;
        int queuedPriority = -1;
        bool running = false;
    };
    std::mutex mutex;
    std::map<std::string, Slot> byKey;
    bool closed = false;  // finish() was called: new requests are refused
    // run() requests asked and not yet run to their end (their results handed over).
    int plainLeft = 0;
    // run() requests asked so far: finish() tells whether a result asked for more work.
    std::uint64_t plainAsked = 0;
    std::condition_variable plainDone;

    // Drops every request waiting to start; the runners queued for them find nothing.
    void dropWaiting() {
        for (auto& [key, slot] : byKey) {
            slot.next = nullptr;
        }
    }

    // Runs the key's latest request, then any asked meanwhile; ends when none is left or
    // another runner of the key is running (that one takes what is left).
    void run(const std::string& key) {
        std::unique_lock lock(mutex);
        auto slot = byKey.find(key);
        if (--slot->second.queued == 0) {
            slot->second.queuedPriority = -1;
        }
        while (!slot->second.running && slot->second.next) {
            std::function<void()> task = std::move(slot->second.next);
            slot->second.next = nullptr;
            slot->second.running = true;
            lock.unlock();
            {
                const DisposableWork::Running picture;
                task();
            }
            lock.lock();
            slot = byKey.find(key);
            slot->second.running = false;
        }
        if (!slot->second.running && !slot->second.next && slot->second.queued == 0) {
            byKey.erase(slot);
        }
    }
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
        coalescer_->dropWaiting();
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
    startOnPool(
        *pool_,
        [yield, task = std::move(task)] {
            if (yield) {
                yieldToTheInterface();
            }
            task();
        },
        static_cast<int>(priority));
}

void BackgroundQueue::submitPlain(std::function<void()> task, BackgroundPriority priority) {
    {
        const std::lock_guard lock(coalescer_->mutex);
        ++coalescer_->plainLeft;
        ++coalescer_->plainAsked;
    }
    submit(
        [coalescer = coalescer_, task = std::move(task)] {
            task();
            const std::lock_guard lock(coalescer->mutex);
            if (--coalescer->plainLeft == 0) coalescer->plainDone.notify_all();
        },
        priority);
}

void BackgroundQueue::submitLatest(const std::string& key, std::function<void()> task, BackgroundPriority priority) {
    {
        const std::lock_guard lock(coalescer_->mutex);
        if (coalescer_->closed) {
            return;
        }
        Coalescer::Slot& slot = coalescer_->byKey[key];
        slot.next = std::move(task);
        // A running request is followed by the newest on the same thread. A runner already
        // queued takes it, unless it waits at a lower priority: a picture the user now looks at
        // must not wait behind the grid's filling, so a runner of the new priority goes too
        // (whichever starts first runs the request; the other finds nothing and ends).
        if (slot.running || (slot.queued > 0 && slot.queuedPriority >= static_cast<int>(priority))) {
            return;
        }
        ++slot.queued;
        slot.queuedPriority = std::max(slot.queuedPriority, static_cast<int>(priority));
    }
    // The next request is taken on the pool's thread, so waitForDone() also waits for it.
    // The runner makes pictures only: counted as disposable from now, while it waits too.
    submit([coalescer = coalescer_, key, left = std::make_shared<const DisposableWork::Left>()] { coalescer->run(key); },
           priority);
}

void BackgroundQueue::waitForDone() { pool_->waitForDone(); }

void BackgroundQueue::waitForPlainRequests() {
    std::unique_lock lock(coalescer_->mutex);
    coalescer_->plainDone.wait(lock, [this] { return coalescer_->plainLeft == 0; });
}

void BackgroundQueue::finish(QObject* receiver, std::function<void()> done) {
    {
        const std::lock_guard lock(coalescer_->mutex);
        coalescer_->closed = true;
        coalescer_->dropWaiting();
    }
    // No thread of ours waits for the pool to hand `done` over: nothing would ever join it (the
    // shared library is never destroyed), and a thread inside its hand-over to the main thread
    // (Qt wakes the main thread's event loop after queueing the call) while the application
    // object is destroyed crashes the end of the process. The main thread looks instead, and a
    // look that never comes (the event loop has ended) leaves nothing running.
    finishers_.emplace_back(receiver, std::move(done));
    if (finishWatch_) {
        if (!finishWatch_->isActive()) finishWatch_->start();
        return;
    }
    finishWatch_ = std::make_unique<QTimer>();
    finishWatch_->setInterval(kFinishPollMs);
    QObject::connect(finishWatch_.get(), &QTimer::timeout, [this] {
        std::uint64_t asked = 0;
        {
            const std::lock_guard lock(coalescer_->mutex);
            if (coalescer_->plainLeft > 0) return;
            asked = coalescer_->plainAsked;
        }
        finishWatch_->stop();
        // Queued behind the results the last requests handed over, which are applied first. A
        // result may ask for more work as it is applied (a cancelled import's folder to remove):
        // `done` then waits for that work, and its result, too.
        const QPointer<QTimer> watch(finishWatch_.get());
        for (auto& [guard, done] : std::exchange(finishers_, {})) {
            applyOnUiThread(guard, [this, watch, asked, receiver = guard, done = std::move(done)]() mutable {
                bool more = false;
                if (watch) {
                    const std::lock_guard lock(coalescer_->mutex);
                    more = coalescer_->plainAsked != asked;
                }
                if (more) {
                    finish(receiver.data(), std::move(done));
                } else if (done) {
                    done();
                }
            });
        }
    });
    finishWatch_->start();
}

}  // namespace lumivid
