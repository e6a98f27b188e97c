#pragma once

#include "app/shell/recorder_controls.h"

namespace lumivid {

class Toaster;

// The recorder of a build without the recording controller: always idle; asking for a
// recording says, through `toaster`, that recording is not part of this build.
class UnavailableRecorder : public RecorderControls {
    Q_OBJECT

public:
    explicit UnavailableRecorder(Toaster& toaster, QObject* parent = nullptr)
        : RecorderControls(parent), toaster_(toaster) {}

    Phase phase() const override { return Phase::idle; }
    bool isPaused() const override { return false; }
    double elapsed() const override { return 0.0; }
    void openBar() override;
    void closeBar() override {}
    void cancelCountdown() override {}
    void stop() override {}
    void togglePause() override {}
    void finishBeforeQuit(std::function<void()> done) override { done(); }
    void finishNow() override {}

private:
    Toaster& toaster_;
};

}  // namespace lumivid
