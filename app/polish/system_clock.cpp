/*
 * Runs delayed tasks against the boot-time clock. schedule() stores an absolute deadline and arms
 * a single-shot Qt timer for at most a second. Each timeout checks the deadline again and re-arms
 * until it has passed, then removes the entry and runs the task. cancel() and the destructor
 * remove entries along with their timers.
 */
#include "app/polish/system_clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace lumivid {

namespace {

// A 2500 ms delay is armed as 1000, then 1000, then the remainder, so a wake from suspend is
// noticed within about a second.
constexpr std::int64_t kLongestStepMs = 1000;
// Only short final steps get a precise timer; longer steps may be coarse, since a re-check follows
// them anyway.
constexpr std::int64_t kPreciseBelowMs = 100;

}  // namespace

SystemClock::~SystemClock() {
    // The timers' parent outlives this clock, and their lambdas capture `this`, so the timers are
    // deleted here at once.
    for (auto& [id, pending] : pending_) {
        delete pending.timer.data();
    }
}

std::int64_t SystemClock::nowMs() const {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QObject* SystemClock::timerParent() {
    // Timers belong to the application object so that none outlives the event loop.
    if (timerParent_.isNull() && QCoreApplication::instance() != nullptr) {
        timerParent_ = new QObject(QCoreApplication::instance());
    }
    return timerParent_.data();
}

Clock::TimerId SystemClock::schedule(std::int64_t delayMs, std::function<void()> task) {
    const TimerId id = nextId_++;
    Pending pending;
    // A negative delay runs on the next pass through the event loop.
    pending.deadlineMs = nowMs() + std::max<std::int64_t>(0, delayMs);
    pending.task = std::move(task);
    pending_.emplace(id, std::move(pending));
    arm(id);
    return id;
}

void SystemClock::arm(TimerId id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) {
        return;
    }
    QObject* parent = timerParent();
    if (parent == nullptr) {
        // Without an application object, nothing can time the wait, so the task is dropped and
        // never runs.
        pending_.erase(it);
        return;
    }
    const std::int64_t remainingMs = std::max<std::int64_t>(0, it->second.deadlineMs - nowMs());
    const std::int64_t stepMs = std::min(remainingMs, kLongestStepMs);
    if (it->second.timer.isNull()) {
        auto* timer = new QTimer(parent);
        timer->setSingleShot(true);
        // The timer is the connection's context, so the connection ends when the timer is deleted.
        QObject::connect(timer, &QTimer::timeout, timer, [this, id] { fire(id); });
        it->second.timer = timer;
    }
    it->second.timer->setTimerType(stepMs < kPreciseBelowMs ? Qt::PreciseTimer : Qt::CoarseTimer);
    it->second.timer->start(int(stepMs));
}

void SystemClock::fire(TimerId id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) {
        return;
    }
    // The timer ran on the monotonic clock, which stops during suspend, so the deadline may still
    // be ahead; in that case, arm another step.
    if (nowMs() < it->second.deadlineMs) {
        arm(id);
        return;
    }
    std::function<void()> task = std::move(it->second.task);
    if (!it->second.timer.isNull()) {
        // Deferred, because this runs inside the timer's own timeout signal.
        it->second.timer->deleteLater();
    }
    pending_.erase(it);
    // The task may schedule or cancel; the entry is gone before it runs.
    task();
}

void SystemClock::cancel(TimerId id) {
    auto it = pending_.find(id);
    if (it == pending_.end()) {
        return;
    }
    if (!it->second.timer.isNull()) {
        // Stopped first, so that it cannot time out before the deferred deletion happens.
        it->second.timer->stop();
        it->second.timer->deleteLater();
    }
    pending_.erase(it);
}

}  // namespace lumivid
