/*
 * Runs a queue of steps on the event loop with one single-shot timer. start() fires the timer at
 * once. poll() either rechecks the condition being waited for, rearming every kPoll until it holds
 * or the deadline passes, or hands over to advance(). advance() runs actions straight through
 * until a wait or pause rearms the timer, and emits finished() once the queue is empty.
 */
#include "app/hooks/hook_steps.h"

#include <algorithm>
#include <utility>

namespace lumivid {

HookSteps::HookSteps(QObject* parent) : QObject(parent) {
    timer_.setSingleShot(true);
    // The waits are in tenths of a second; a coarse timer would stretch each poll by up to 5 %.
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &HookSteps::poll);
}

HookSteps::~HookSteps() = default;

void HookSteps::then(std::function<void()> action) {
    steps_.push_back(Step{Step::Kind::action, std::move(action), {}, Duration{0}});
}

void HookSteps::waitUntil(Duration timeout, Condition condition) {
    steps_.push_back(Step{Step::Kind::wait, {}, std::move(condition), timeout});
}

void HookSteps::pause(Duration length) { steps_.push_back(Step{Step::Kind::pause, {}, {}, length}); }

void HookSteps::start() {
    if (running_) return;
    running_ = true;
    timer_.start(0);
}

void HookSteps::stop() {
    steps_.clear();
    waitingFor_ = nullptr;
    timer_.stop();
    running_ = false;
}

void HookSteps::poll() {
    if (!running_) return;
    // A pause step leaves waitingFor_ empty, so its single timeout falls straight through to
    // advance().
    if (waitingFor_) {
        const bool held = waitingFor_();
        if (!held && std::chrono::steady_clock::now() < deadline_) {
            timer_.start(kPoll);
            return;
        }
        waitingFor_ = nullptr;
    }
    advance();
}

void HookSteps::advance() {
    // An action that ends the script from inside this loop must not have it go on.
    if (std::exchange(advancing_, true)) return;
    while (running_ && !steps_.empty()) {
        Step step = std::move(steps_.front());
        steps_.pop_front();
        if (step.kind == Step::Kind::action) {
            if (step.action) step.action();
            continue;
        }
        // A wait whose condition already holds is skipped at once, without a timer pass.
        if (step.kind == Step::Kind::wait && step.condition()) continue;
        if (step.kind == Step::Kind::wait) waitingFor_ = std::move(step.condition);
        deadline_ = std::chrono::steady_clock::now() + step.length;
        // A 50 ms wait arms the timer for min(100, 50) = 50 ms, so a timeout shorter than kPoll is
        // not overshot; a pause waits its whole length.
        timer_.start(step.kind == Step::Kind::wait ? std::min(kPoll, step.length) : step.length);
        advancing_ = false;
        return;
    }
    advancing_ = false;
    // When an action calls stop(), running_ is already false here, so finished() is not emitted.
    if (!running_) return;
    running_ = false;
    emit finished();
}

}  // namespace lumivid
