#pragma once

#include <QObject>
#include <QThreadPool>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "app/polish/clock.h"
#include "app/recorder/capture_session.h"
#include "app/recorder/recording_preparation.h"
#include "core/common/error.h"

namespace lumivid {

struct RecorderServices;

// A recording's start, from Record to the moment it can begin: the library asked on a thread of
// its own whether it can take a recording, the reel's folder named, and the folder made and the
// devices opened on a worker thread (during the countdown, when there is one), so the interface
// never waits on the disk or a device. A start given up is released on that thread too, behind
// its opening, so the next start finds the devices closed. Main thread only; its threads' results
// come back here.
class RecordingStart : public QObject {
    Q_OBJECT

public:
    // A recording starts only with this much free on the library's disk.
    static constexpr std::uint64_t kStartFloorBytes = 500'000'000;
    // How long Record waits for the library's disk to say whether it can take a recording: a
    // disk that says nothing by then (a network folder whose server is gone) is told to the user
    // rather than waited for.
    static constexpr std::int64_t kRoomCheckMs = 3000;

    // From the capture's own threads, for the recording of `serial`.
    using FailureHandler = std::function<void(int serial, const Error& error)>;
    using DeviceLostHandler = std::function<void(int serial, CaptureDevice device, double hostSeconds)>;
    // Why the library cannot take a recording, in the user's words; none when it can.
    using RoomAnswer = std::function<void(std::optional<Error> refusal)>;

    // `services` outlives the start (both are the controller's).
    explicit RecordingStart(const RecorderServices& services, QObject* parent = nullptr);
    // Waits for the worker: it posts here when it ends.
    ~RecordingStart() override;

    // Asks whether the library can take a recording now (its folder there or made, writable, with
    // room), on a thread of its own; `answered` runs on the main thread with the answer, or with
    // the disk's silence once kRoomCheckMs have gone by on the services' clock. Not called for a
    // check given up (abandon()) or replaced by another.
    void checkRoom(RoomAnswer answered);
    // A check is waiting for its answer.
    bool isCheckingRoom() const { return roomAnswer_ != nullptr; }
    // Names and makes the reel's folder and opens everything for `request` on the worker. `onFailure`
    // and `onDeviceLost` may be called on any thread once the capture runs. prepared() tells how it
    // went, and the folder.
    void prepare(RecordingRequest request, FailureHandler onFailure, DeviceLostHandler onDeviceLost);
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
    // Gives up the start under way: its check's answer is not waited for, and what it opened is
    // closed and its folder removed, on the worker.
    void abandon();
    // Why a start that failed could not record, in the user's words: a library that could not
    // take the movie is named ("the disk is full"), not the writer ("Could not create raw.mov").
    // Worked out on the worker when it failed.
    static Error failure(const RecordingPreparation& preparation);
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
    // The answer about `root`, from its thread or from the clock; told to the check waiting if
    // it asked about that library.
    void roomAnswered(const std::filesystem::path& root, std::optional<Error> refusal);
    void dropRoomCheck();

    const RecorderServices& services_;
    // The start under way, shared with its worker until its result comes back.
    std::shared_ptr<RecordingPreparation> preparation_;
    bool preparationReady_ = false;  // its result came back: it can begin at once
    bool beginWhenReady_ = false;    // the countdown is over (or there was none)
    int serials_ = 0;                // numbers the recordings, so late news of an old one is ignored
    int tasksUnderWay_ = 0;
    // The check waiting, the library it asks about and the clock's limit on the wait.
    RoomAnswer roomAnswer_;
    std::filesystem::path roomRoot_;
    std::optional<Clock::TimerId> roomTimer_;
    // The library whose thread is still out asking its disk: a disk that did not answer an
    // earlier press is not asked again on a thread beside the one it holds.
    std::optional<std::filesystem::path> probing_;
    // One thread, so a start given up is released before the next one opens the same devices.
    QThreadPool workers_;
};

}  // namespace lumivid
