#include "app/recorder/recording_quit.h"

#include <QTimer>
#include <utility>

#include "app/library_model/library.h"
#include "app/recorder/recording_handover.h"
#include "app/recorder/recording_start.h"

namespace lumivid {

RecordingQuit::RecordingQuit(QObject& context, RecordingStart& start, RecordingHandOver& handOver,
                             Library* library)
    : context_(context), start_(start), handOver_(handOver), library_(library) {}

bool RecordingQuit::busy() const {
    return handOver_.isFinishing() || start_.isPreparing() || handOver_.isHandingOver();
}

void RecordingQuit::wait(std::function<void()> done) {
    waiters_.push_back(std::move(done));
    settle();
}

void RecordingQuit::settle() {
    if (waiters_.empty() || busy()) return;
    // Told from the event loop, never from inside the step that ended the last piece of work.
    QTimer::singleShot(0, &context_, [waiters = std::exchange(waiters_, {})] {
        for (const auto& waiter : waiters) {
            if (waiter) waiter();
        }
    });
}

void RecordingQuit::drain() {
    start_.waitForDone();
    handOver_.finishNow();
    // The registration writes the project file on the library's threads.
    if (handOver_.isHandingOver() && library_) library_->waitForBackgroundWork();
}

}  // namespace lumivid
