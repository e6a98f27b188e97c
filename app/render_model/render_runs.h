#pragma once

#include <QObject>
#include <QThreadPool>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "core/common/error.h"
#include "core/export/export_cancel.h"

namespace lumivid {

// Every render under way in the application, each on a thread of its own, so that a render
// outlives the sheet that started it and the application can stop them all before it ends.
// A run holds what its starter hands it (the job) until its end has been told on the main
// thread. Main thread only, except for the work itself.
class RenderRuns : public QObject {
    Q_OBJECT

public:
    using Work = std::function<Status()>;
    using Finished = std::function<void(const Status&)>;

    RenderRuns();
    // Stops what still runs and waits for it: no render thread outlives its owner.
    ~RenderRuns() override;

    // The application's runs, made on first use.
    static RenderRuns& shared();

    // Runs `work`, which writes `target`, away from the main thread; `finished` gets its outcome
    // on the main thread. `held` is kept alive until then; `cancel` is what stopBeforeQuit() and
    // stopNow() set.
    void start(std::filesystem::path target, std::shared_ptr<void> held, std::shared_ptr<ExportCancel> cancel,
               Work work, Finished finished);
    // A run under way writes `file` (the same place, however it is spelled).
    bool isWriting(const std::filesystem::path& file) const;

    int running() const { return static_cast<int>(runs_.size()); }

    // Quitting: stops every run; `done` runs on the main thread once each has ended and
    // removed its unfinished file (at once when none runs).
    void stopBeforeQuit(std::function<void()> done);
    // The same, blocking this thread until the threads have ended, for an end that cannot
    // wait for the event loop. Their outcomes are then no longer told.
    void stopNow();

signals:
    // The last run ended.
    void allEnded();

private:
    struct Run {
        std::filesystem::path target;  // as samePlace() compares it
        std::shared_ptr<void> held;
        std::shared_ptr<ExportCancel> cancel;
        Finished finished;
    };

    void end(int id, const Status& outcome);

    QThreadPool pool_;
    std::map<int, Run> runs_;
    int nextId_ = 0;
    std::vector<std::function<void()>> whenAllEnded_;
};

}  // namespace lumivid
