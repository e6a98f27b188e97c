#pragma once

#include <QObject>
#include <QThreadPool>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/recorder/capture_session.h"
#include "app/recorder/recording_preparation.h"
#include "core/common/error.h"

namespace lumivid {

struct RecorderServices;

// A recording's start, from Record to the moment it can begin: the library asked whether it
// can take a recording, the reel's folder named, and the folder made and the devices opened on
// a worker thread (during the countdown, when there is one), so the interface never waits on
// the disk or a device. A start given up is released on that thread too, behind its opening,
// so the next start finds the devices closed. Main thread only; its worker's results come back
// here.
class RecordingStart : public QObject {
    Q_OBJECT

public:
    // A recording starts only with this much free on the library's disk.
    static constexpr std::uint64_t kStartFloorBytes = 500'000'000;

    // From the capture's own threads, for the recording of `serial`.
    using FailureHandler = std::function<void(int serial, const Error& error)>;
    using DeviceLostHandler = std::function<void(int serial, CaptureDevice device, double hostSeconds)>;

    // `services` outlives the start (both are the controller's).
    explicit RecordingStart(const RecorderServices& services, QObject* parent = nullptr);
    // Waits for the worker: it posts here when it ends.
    ~RecordingStart() override;

    // Why the library cannot take a recording now, in the user's words; none when it can.
    std::optional<Error> refusal() const;
    // Names the reel's folder and opens everything for `request` on the worker, with the folder
    // made there first; the folder's path. `onFailure` and `onDeviceLost` may be called on any
    // thread once the capture runs. prepared() tells how it went.
    std::filesystem::path prepare(RecordingRequest request, FailureHandler onFailure, DeviceLostHandler onDeviceLost);
    // A start is under way: its devices opening, or open and waiting for the countdown.
    bool isUnderWay() const { return preparation_ != nullptr; }
    // Whether the start under way is the one of recording `serial`.
    bool holds(int serial) const { return preparation_ && preparation_->serial() == serial; }
    // Work on the worker whose result has not come back yet.
    bool isPreparing() const { return tasksUnderWay_ > 0; }
    // The countdown is over, or there was none: true when the devices are open and the
    // recording can begin now; else it begins once prepared() tells they are.
    bool beginWhenReady();
    bool beginWanted() const { return beginWhenReady_; }
    // The open devices, handed to the recording that begins with them.
    std::shared_ptr<RecordingPreparation> take();
    // Gives up the start under way: what it opened is closed and its folder removed, on the
    // worker.
    void abandon();
    // Why a start that failed could not record, in the user's words: a library that could not
    // take the movie is named ("the disk is full"), not the writer ("Could not create raw.mov").
    Error failure(const RecordingPreparation& preparation) const;
    // Blocks until the worker is idle: a start given up is released. For the quit.
    void waitForDone() { workers_.waitForDone(); }

signals:
    // The start under way came back from the worker: ready, its source gone, or failed (then
    // everything it opened is closed again and its folder gone). A start given up is not told.
    void prepared(const std::shared_ptr<lumivid::RecordingPreparation>& preparation);
    // A piece of the worker's work came back and was applied.
    void workEnded();

private:
    // Runs `work` on the worker, then `done` on the main thread if this start is still there.
    void onWorker(std::function<void()> work, std::function<void()> done);
    void opened(const std::shared_ptr<RecordingPreparation>& preparation);

    const RecorderServices& services_;
    // The start under way, shared with its worker until its result comes back.
    std::shared_ptr<RecordingPreparation> preparation_;
    bool preparationReady_ = false;  // its result came back: it can begin at once
    bool beginWhenReady_ = false;    // the countdown is over (or there was none)
    int serials_ = 0;                // numbers the recordings, so late news of an old one is ignored
    int tasksUnderWay_ = 0;
    // One thread, so a start given up is released before the next one opens the same devices.
    QThreadPool workers_;
};

}  // namespace lumivid
