#pragma once

#include <QPointer>

#include <map>

#include "app/polish/clock.h"

class QObject;
class QTimer;

namespace lumivid {

// The real clock. Time is CLOCK_BOOTTIME, which keeps counting through suspend, so a toast
// shown just before the lid closes is gone on waking once its time is up. Qt's timers run on
// the monotonic clock that stops in suspend, so a long wait is re-armed in steps of at most a
// second and checked against the boot-time deadline.
class SystemClock final : public Clock {
public:
    SystemClock() = default;
    ~SystemClock() override;

    std::int64_t nowMs() const override;
    TimerId schedule(std::int64_t delayMs, std::function<void()> task) override;
    void cancel(TimerId id) override;

private:
    struct Pending {
        std::int64_t deadlineMs = 0;
        std::function<void()> task;
        QPointer<QTimer> timer;
    };

    void arm(TimerId id);
    void fire(TimerId id);
    QObject* timerParent();

    QPointer<QObject> timerParent_;
    std::map<TimerId, Pending> pending_;
    TimerId nextId_ = 1;
};

}  // namespace lumivid
