#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace pivora {

// The updater's work handed to its pool and its answers handed back to the main thread. Qt
// orders both hand-overs with locks of its own, built without the thread sanitizer, so the
// sanitizer cannot see that what one thread wrote before handing the work over is there for the
// other; these calls tell it, and do nothing in every other build. The kit keeps its own copy
// of this, as it builds without the application it serves.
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

class CallReceiver final : public QObject {
public:
    bool event(QEvent* event) override {
        // Before the event is read at all: its type too was written on the thread that posted it.
        acquire(event);
        if (event->type() != CallEvent::eventType()) return QObject::event(event);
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

// A piece of work for a pool, made here and handed over whole.
template <typename Work>
class PoolJob final : public QRunnable {
public:
    explicit PoolJob(Work work) : work_(std::move(work)) {}
    void run() override {
        acquire(this);
        work_();
    }

private:
    Work work_;
};

}  // namespace handover

// Runs `call` on the main thread's event loop, after the events already posted there. From any
// thread; calls still waiting when the application ends are dropped.
template <typename Call>
void callOnMainThread(Call call) {
    auto* event = new handover::CallEventOf<Call>(std::move(call));
    handover::release(event);
    QCoreApplication::postEvent(handover::mainThreadReceiver(), event);
}

// Starts `work` on `pool`.
template <typename Work>
void startOnPool(QThreadPool& pool, Work work) {
    auto* job = new handover::PoolJob<Work>(std::move(work));
    handover::release(job);
    pool.start(job);
}

}  // namespace pivora
