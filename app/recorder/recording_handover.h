#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/recorder/recording_run.h"
#include "core/common/error.h"
#include "core/model/project.h"

namespace lumivid {

struct RecorderServices;

// A stopped recording on its way to the library: its movies finished on a worker thread, its
// pointer log written beside them there, then the reel registered, or its folder kept for the
// library's recovery when only the disk is in the way, or removed when it holds no frame. The
// user hears what came of it in one message once the library has answered. The reel's folder is
// touched only on worker threads; the object itself is the main thread's.
class RecordingHandOver : public QObject {
    Q_OBJECT

public:
    // Why a full disk ended the recording, as the user reads it.
    enum class DiskNote { full, nearlyFull };

    // `services` and `run` outlive the hand-over (all are the controller's); the run keeps
    // the devices that stopped and the pointer's fate until the reel takes them.
    RecordingHandOver(const RecorderServices& services, RecordingRun& run, QObject* parent = nullptr);
    // Waits for the movies still being finished.
    ~RecordingHandOver() override;

    // The recording stopped at `now`, its files in `folder`: its movies are finished on a
    // worker thread, then handed over on the main thread. `failure` ended it, when the user did
    // not: it is told, as a full disk when it came of one, once the movies are finished.
    void finish(RecordingRun::Stopped stopped, const std::filesystem::path& folder, double now,
                std::optional<Error> failure = std::nullopt);
    // Movies are being finished (of recording `serial`).
    bool isFinishing() const { return job_ != nullptr; }
    bool isFinishing(int serial) const;
    // A finished recording is being registered in the library.
    bool isHandingOver() const { return registrations_ > 0; }
    // A full disk ended the recording being finished: said once the library has answered.
    void noteFullDisk(DiskNote note);
    // For an end the event loop no longer runs for: returns once the movies are finished and
    // handed to the library.
    void finishNow();

signals:
    // The movies are finished: the recorder is free for the next recording while the library
    // registers this one.
    void saved();
    // The reel is in the library.
    void registered(const lumivid::Project& reel);
    // The hand-over ended: with the registered reel's folder, or empty.
    void handedOver(const QString& folder);
    // The movies were finished and handed on, or the library answered: one piece of work less.
    void moviesDone();
    void answered();

private:
    struct Job;

    void complete();
    void handOver(Job& job);

    const RecorderServices& services_;
    RecordingRun& run_;
    std::unique_ptr<Job> job_;  // the movies being finished
    int registrations_ = 0;     // registrations the library has not answered yet
};

}  // namespace lumivid
