#pragma once

#include <chrono>
#include <deque>
#include <functional>

#include <QObject>
#include <QTimer>

namespace lumivid {

// The script of a hook that drives the windows: actions, waits for a condition with a deadline
// and pauses, run one after another on the main thread's event loop. Nothing here blocks that
// loop or nests another one, so the windows, the background work and the renders go on between
// the steps, and quitting in the middle of a wait simply leaves the steps not run.
class HookSteps : public QObject {
    Q_OBJECT

public:
    using Condition = std::function<bool()>;
    using Duration = std::chrono::milliseconds;

    // How often a waited-for condition is looked at.
    static constexpr Duration kPoll{100};

    explicit HookSteps(QObject* parent = nullptr);
    ~HookSteps() override;

    // Adds a step at the end of the script.
    void then(std::function<void()> action);
    // Waits until `condition` holds, at most `timeout`; once the deadline has passed the
    // condition is looked at once more and the script goes on whatever it says (what comes
    // next checks for itself).
    void waitUntil(Duration timeout, Condition condition);
    // Waits `length`, however the world changes meanwhile.
    void pause(Duration length);

    // Runs the script from its first step, on the event loop's next pass.
    void start();
    // Drops every step not run yet: the hook has ended early. Safe from inside a step.
    void stop();
    bool isRunning() const { return running_; }

signals:
    // The last step has run (not sent after stop()).
    void finished();

private:
    struct Step {
        enum class Kind { action, wait, pause };
        Kind kind = Kind::action;
        std::function<void()> action;
        Condition condition;
        Duration length{0};
    };

    // Runs steps until one has to wait, or none is left.
    void advance();
    void poll();

    std::deque<Step> steps_;
    QTimer timer_;
    Condition waitingFor_;
    std::chrono::steady_clock::time_point deadline_{};
    bool running_ = false;
    bool advancing_ = false;
};

}  // namespace lumivid
