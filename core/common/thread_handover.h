#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace lumivid {

// Work handed from one thread to another through Qt: to a thread pool, or to the main thread's
// event queue. Qt orders both hand-overs with locks of its own, built without the thread
// sanitizer, so the sanitizer cannot see that what one thread wrote before handing the work over
// is there for the other; these calls tell it, and do nothing in every other build. With them
// the sanitizer checks the work itself, which a blanket entry for Qt's library would hide.
namespace handover {

// `token` marks one hand-over: everything written before release() is seen after acquire().
inline void release([[maybe_unused]] void* token) noexcept {
#if defined(__SANITIZE_THREAD__)
    __tsan_release(token);
#endif
}

inline void acquire([[maybe_unused]] void* token) noexcept {
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(token);
#endif
}

// A call travelling to the main thread as an event made here, so that it is complete before
// the hand-over is announced (Qt's own queued calls build theirs after that point).
class CallEvent : public QEvent {
public:
    static QEvent::Type eventType() {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    CallEvent() : QEvent(eventType()) {}
    virtual void run() = 0;
};

template <typename Call>
class CallEventOf final : public CallEvent {
public:
    explicit CallEventOf(Call call) : call_(std::move(call)) {}
    void run() override { call_(); }

private:
    Call call_;
};

// Receives the calls on the main thread.
class CallReceiver final : public QObject {
public:
    bool event(QEvent* event) override {
        // Before the event is read at all: its type too was written on the thread that posted it.
        acquire(event);
        if (event->type() != CallEvent::eventType()) {
            return QObject::event(event);
        }
        static_cast<CallEvent*>(event)->run();
        return true;
    }
};

// Made once, on whichever thread asks first, and given to the main thread; it lives as long as
// the process.
inline QObject* mainThreadReceiver() {
    static QObject* const receiver = [] {
        auto* made = new CallReceiver;
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return receiver;
}

// The pool jobs made here that have not ended yet, waiting or running.
inline std::atomic<int>& poolJobsLeft() {
    static std::atomic<int> left{0};
    return left;
}

// A piece of work for a pool, made here and handed over whole: Qt keeps the pointer, so nothing of
// it is built after the hand-over is announced. It counts itself in poolJobsLeft() from the
// hand-over until it has run and gone.
template <typename Work>
class PoolJob final : public QRunnable {
public:
    explicit PoolJob(Work work) : work_(std::move(work)) { poolJobsLeft().fetch_add(1, std::memory_order_relaxed); }
    ~PoolJob() override { poolJobsLeft().fetch_sub(1, std::memory_order_release); }
    PoolJob(const PoolJob&) = delete;
    PoolJob& operator=(const PoolJob&) = delete;
    void run() override {
        acquire(this);
        work_();
    }

private:
    Work work_;
};

}  // namespace handover

// Runs `call` on the event loop of the thread `receiver` lives on, after the events already
// posted there. From any thread; calls still waiting when the receiver goes are dropped.
template <typename Call>
void callOn(handover::CallReceiver* receiver, Call call) {
    auto* event = new handover::CallEventOf<Call>(std::move(call));
    handover::release(event);
    QCoreApplication::postEvent(receiver, event);
}

// Runs `call` on the main thread's event loop, after the events already posted there. From any
// thread; calls still waiting when the application ends are dropped.
template <typename Call>
void callOnMainThread(Call call) {
    callOn(static_cast<handover::CallReceiver*>(handover::mainThreadReceiver()), std::move(call));
}

// Starts `work` on `pool` at `priority`.
template <typename Work>
void startOnPool(QThreadPool& pool, Work work, int priority = 0) {
    auto* job = new handover::PoolJob<Work>(std::move(work));
    handover::release(job);
    pool.start(job, priority);
}

}  // namespace lumivid
