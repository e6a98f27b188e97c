#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>

#include "core/common/thread_handover.h"

class QTimer;

namespace lumivid {

// How soon a piece of background work should run: pictures the user is pointing at before
// pictures that fill the grid; before both, work that lets go of what earlier work holds (a
// finished picture waiting to be written), so a stream of new work cannot pile it up.
enum class BackgroundPriority { utility = 0, userInitiated = 1, release = 2 };

// Lowers the calling thread's scheduling priority, once per thread: background work yields the
// processor to the interface's thread whenever both want it, so a busy machine (or a single
// core) delays pictures, not frames.
void yieldToTheInterface();

// Work whose result nobody needs once the application ends: the pictures made for the screen.
// A picture of a giant movie is one packet decoded whole once begun, which no stop reaches, so
// the end of the process does not wait for such work (see LumividApp::main); everything else,
// the writes above all, is waited for. Counted while it runs, on any thread.
class DisposableWork {
public:
    // Counts the calling work as running until the returned object goes.
    class Running {
    public:
        Running();
        ~Running();
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    };
    // How many pieces of disposable work run now.
    static int running();

    // Counts a job of disposable work from its hand-over to a pool until the returned object
    // goes (held by the job): one still waiting for a thread is not worth waiting for either.
    class Left {
    public:
        Left();
        ~Left();
        Left(const Left&) = delete;
        Left& operator=(const Left&) = delete;
    };
    // How many jobs of disposable work are waiting or running now.
    static int left();
};

// Runs `apply` on the main thread, unless `receiver` is gone by then. Callable from any thread:
// the call travels through the application object, which outlives every receiver, so no
// pointer to the receiver is read off the main thread.
template <typename Apply>
void applyOnUiThread(const QPointer<QObject>& receiver, Apply apply) {
    callOnMainThread([receiver, apply = std::move(apply)]() mutable {
        if (receiver) {
            apply();
        }
    });
}

// Work run on a thread pool whose results are applied on the main thread: the one way the
// application's screens hand work to other threads and take the answer back.
//
// run() starts every request. runLatest() coalesces by key: a request made while another one
// for the same key waits to start replaces it (the latest wins), and at most one request of a
// key runs at a time, so ten saves of a reel in a second make at most two thumbnails, the
// last one for the last save.
class BackgroundQueue {
public:
    // Whether the pool's threads give way to the interface's thread (see yieldToTheInterface).
    enum class Threads { belowInterface, asTheyAre };

    // A pool of its own with `maxThreads` threads.
    explicit BackgroundQueue(int maxThreads = defaultThreadCount(), Threads threads = Threads::belowInterface);
    // Work on a pool owned elsewhere (Qt's global pool, which other code shares).
    BackgroundQueue(QThreadPool& pool, Threads threads);
    // Drops the requests not started yet; on a pool of its own, waits for the running ones,
    // whose results are still delivered (to receivers still alive).
    ~BackgroundQueue();
    BackgroundQueue(const BackgroundQueue&) = delete;
    BackgroundQueue& operator=(const BackgroundQueue&) = delete;

    // All cores but one, at least one: the interface keeps a core of its own.
    static int defaultThreadCount();

    // Runs `work()` on the pool, then `apply(result)` on the main thread if `receiver` lives.
    template <typename Work, typename Apply>
    void run(QObject* receiver, BackgroundPriority priority, Work work, Apply apply) {
        submitPlain(task(receiver, std::move(work), std::move(apply)), priority);
    }

    // As run(), merged with the other requests for `key` that have not started yet.
    template <typename Work, typename Apply>
    void runLatest(const std::string& key, QObject* receiver, BackgroundPriority priority, Work work, Apply apply) {
        submitLatest(key, task(receiver, std::move(work), std::move(apply)), priority);
    }

    // Blocks until every run() request made so far has run; pictures still being made are not
    // waited for. Their results are then waiting in the event queue.
    void waitForPlainRequests();

    // Blocks until every request made so far (and the ones they were merged into) has run;
    // their results are then waiting in the event queue. On a borrowed pool it waits for the
    // pool's other work as well. For tools and tests.
    void waitForDone();
    QThreadPool& pool() { return *pool_; }

    // Before the application ends: runLatest() requests not started yet are dropped and new
    // ones refused (they make pictures, which can be made again), while every run() request
    // runs to its end. `done` runs on the main thread once every run() request has run (after
    // their results, and the run() requests those results made), unless `receiver` is gone by then; a picture still being made is not
    // waited for (its result, should it come, is applied as ever). The main thread's event loop looks
    // at the count of run() requests left now and then; no thread waits for it. Call on the main thread.
    void finish(QObject* receiver, std::function<void()> done);

    // How often finish() looks whether the run() requests are done.
    static constexpr int kFinishPollMs = 10;

private:
    struct Coalescer;

    template <typename Work, typename Apply>
    static std::function<void()> task(QObject* receiver, Work work, Apply apply) {
        // Shared so that the task stays copyable whatever the work and the result hold.
        auto state = std::make_shared<std::pair<Work, Apply>>(std::move(work), std::move(apply));
        return [guard = QPointer<QObject>(receiver), state] {
            auto result = state->first();
            applyOnUiThread(guard, [state, result = std::move(result)]() mutable { state->second(std::move(result)); });
        };
    }

    void submit(std::function<void()> task, BackgroundPriority priority);
    void submitPlain(std::function<void()> task, BackgroundPriority priority);
    void submitLatest(const std::string& key, std::function<void()> task, BackgroundPriority priority);

    std::unique_ptr<QThreadPool> owned_;
    QThreadPool* pool_ = nullptr;
    Threads threads_ = Threads::belowInterface;
    std::shared_ptr<Coalescer> coalescer_;
    // Looks after finish(), on the main thread, whether the run() requests are done, for every
    // finish() asked since they were last found done.
    std::unique_ptr<QTimer> finishWatch_;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> finishers_;
};

}  // namespace lumivid
