#pragma once

#include <QObject>
#include <QString>

#include <functional>

#include "core/model/project.h"

namespace lumivid {

// What the shell drives of the recorder: its phase, pause state and recorded time, and the
// operations the menus, the tray and the hot key call. The recording controller stands behind
// it; the shell holds no recorder of its own.
class RecorderControls : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle, choosing, countdown, recording, finishing };

    using QObject::QObject;

    virtual Phase phase() const = 0;
    virtual bool isPaused() const = 0;
    // Seconds recorded, paused time left out.
    virtual double elapsed() const = 0;

    // Opens the recording bar to choose a source, or the permission sheet when recording is
    // not allowed.
    virtual void openBar() = 0;
    // Choosing: back to idle with the bar hidden (kept for the next opening).
    virtual void closeBar() = 0;
    virtual void cancelCountdown() = 0;
    // Starts the stop and returns at once; the phase passes through finishing to idle.
    virtual void stop() = 0;
    virtual void togglePause() = 0;
    // Before the application ends: whatever is under way is given up or stopped, and no new
    // recording starts; `done` runs on this thread once a stopped recording's files are finished
    // and its reel is registered in the library.
    virtual void finishBeforeQuit(std::function<void()> done) = 0;
    // The same for an end the event loop no longer runs for: returns when it is done.
    virtual void finishNow() = 0;
    // The key the desktop bound for starting and stopping a recording, as the user reads it;
    // empty while none is bound. The recorder names it where it tells how to stop.
    virtual void setStopKey(const QString& keys) { (void)keys; }

signals:
    // The phase, the pause state or the recorded time changed.
    void changed();
    // Recording was asked for but the screen may not be recorded: the permission sheet shows.
    void screenAccessNeeded();
    // A finished recording is in the library: the main window opens it.
    void reelRecorded(const lumivid::Project& reel);
};

// Acts on the recorder by its phase: idle opens the bar, choosing closes it, a countdown is
// cancelled, a recording is stopped, finishing does nothing. The hot key, the File menu's
// first item and Esc on the recording bar run it.
void toggleRecorder(RecorderControls& recorder);

}  // namespace lumivid
