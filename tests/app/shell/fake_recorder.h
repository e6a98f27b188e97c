#pragma once

#include <QStringList>

#include <functional>
#include <utility>

#include "app/shell/recorder_controls.h"

namespace lumivid::test {

// A recorder whose phase the test sets; every operation is recorded by name, and the
// operations move the phase as the recording controller does.
class FakeRecorder : public RecorderControls {
public:
    Phase current = Phase::idle;
    bool paused = false;
    double recorded = 0;
    QStringList calls;

    Phase phase() const override { return current; }
    bool isPaused() const override { return paused; }
    double elapsed() const override { return recorded; }
    void openBar() override { act("openBar", Phase::choosing); }
    void closeBar() override { act("closeBar", Phase::idle); }
    void cancelCountdown() override { act("cancelCountdown", Phase::choosing); }
    void stop() override { act("stop", Phase::finishing); }
    void togglePause() override {
        calls << "togglePause";
        paused = !paused;
        emit changed();
    }

    // Stops a recording and tells the quit once the test has set the phase back to idle.
    void finishBeforeQuit(std::function<void()> done) override {
        calls << "finishBeforeQuit";
        if (current == Phase::recording) current = Phase::finishing;
        quitWaiter = std::move(done);
        tellQuit();
    }
    void finishNow() override {
        calls << "finishNow";
        current = Phase::idle;
    }

    void set(Phase phase, bool isPaused = false, double elapsed = 0) {
        current = phase;
        paused = isPaused;
        recorded = elapsed;
        emit changed();
        tellQuit();
    }

    std::function<void()> quitWaiter;

private:
    void tellQuit() {
        if (quitWaiter && current != Phase::recording && current != Phase::finishing) std::exchange(quitWaiter, {})();
    }
    void act(const char* name, Phase next) {
        calls << name;
        current = next;
        emit changed();
    }
};

}  // namespace lumivid::test
