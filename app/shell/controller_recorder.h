/*
 * Declares the adapter that lets the shell drive a RecordingController through the
 * RecorderControls interface, overriding its queries and commands.
 */
#pragma once

#include "app/shell/recorder_controls.h"

namespace lumivid {

class RecordingController;

// The recording controller as the shell drives it.
class ControllerRecorder : public RecorderControls {
    Q_OBJECT

public:
    explicit ControllerRecorder(RecordingController& controller, QObject* parent = nullptr);

    Phase phase() const override;
    bool isPaused() const override;
    double elapsed() const override;
    void openBar() override;
    void closeBar() override;
    void cancelCountdown() override;
    void stop() override;
    void togglePause() override;
    void finishBeforeQuit(std::function<void()> done) override;
    void finishNow() override;
    void setStopKey(const QString& keys) override;

private:
    // Not owned: every call and the constructor's connections go through this reference, so the
    // controller must outlive the adapter.
    RecordingController& controller_;
};

}  // namespace lumivid
