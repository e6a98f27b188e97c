#pragma once

#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace lumivid {

class RecorderLibrary;
class RecordingHandOver;
class RecordingStart;

// The recorder's part in the application's end. Once a quit has begun no recording starts and
// the windows put away stay away; whoever waits for the recorder hears, from the event loop,
// once nothing is under way any more: no start being released, no movie being finished, no
// reel the library has not registered yet.
class RecordingQuit {
public:
    // All outlive the quit (all are the controller's); `context` is the object the waiters are
    // told through.
    RecordingQuit(QObject& context, RecordingStart& start, RecordingHandOver& handOver,
                  std::shared_ptr<RecorderLibrary> library);

    bool isQuitting() const { return quitting_; }
    void begin() { quitting_ = true; }
    // The end that asked for finishNow() did not come after all: whether a quit is under way
    // is as it was before.
    void callOff(bool wasQuitting) { quitting_ = wasQuitting; }
    // `done` runs once nothing is under way.
    void wait(std::function<void()> done);
    // Tells the waiters if nothing is under way now.
    void settle();
    // Blocks, without the event loop, until a start given up is released (its devices closed,
    // its folder removed), the movies are finished and handed over, and the library has
    // written the reel's project file.
    void drain();

private:
    bool busy() const;

    QObject& context_;
    RecordingStart& start_;
    RecordingHandOver& handOver_;
    std::shared_ptr<RecorderLibrary> library_;
    bool quitting_ = false;  // the application is ending: nothing new starts
    std::vector<std::function<void()>> waiters_;
};

}  // namespace lumivid
