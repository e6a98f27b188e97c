#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "core/common/error.h"
#include "core/model/project.h"

class QObject;

namespace lumivid {

// Writes the editor's saves on a thread of its own, so the main thread never waits for the
// disk (a project file on a network folder or a busy disk takes a while). Saves run one at a
// time in the order they came. Each save carries a copy of what it writes, and a newer save
// writes everything an older one would, so of several saves waiting only the newest runs; one
// already writing always ends.
//
// Each save that ran reports its status on the thread that made the writer (the editor's main
// thread), through that thread's event loop: the editor tells of a failure, and does there what
// must happen on the main thread after a save (the library's list takes the saved reel). A save
// dropped for a newer one reports nothing; the newer one's report stands for it. All calls come
// from the thread that made the writer.
class ProjectWriter final {
public:
    // One save: writes what it carries and says how that went. Runs on the writer's thread, so
    // it touches nothing the main thread owns.
    using Save = std::function<Status()>;
    // How a project is saved, on the writer's thread: &Project::save fits.
    using SaveProject = std::function<Status(const Project&)>;
    // A save's report, on the thread that made the writer.
    using Saved = std::function<void(const Status&)>;

    ProjectWriter();
    // Waits for the save writing now and the one waiting, if any: an edit made before the
    // editor closed is on disk once the writer is gone. Reports not given by then are dropped
    // (the editor's close calls waitForIdle() first).
    ~ProjectWriter();
    ProjectWriter(const ProjectWriter&) = delete;
    ProjectWriter& operator=(const ProjectWriter&) = delete;

    // Queues `save` and returns at once; `saved` is its report. A save still waiting for its
    // turn is dropped for this one.
    void submit(Save save, Saved saved = {});
    // Queues the saving of a copy of `project` through `save`.
    void submit(Project project, SaveProject save, Saved saved = {});

    // Waits until every save submitted so far has ended, gives here and now the reports not
    // given yet (each report is given once, here or through the event loop), and returns the
    // status of the last save to run (the last submitted); success when none ever ran.
    Status waitForIdle();

private:
    struct Job {
        Save save;
        Saved saved;
    };
    struct Report {
        Saved saved;
        Status status;
    };

    void run();
    // Gives the reports of the saves that ran, in the order they ran.
    void giveReports();

    // Lives on the thread that made the writer: the writer's thread posts it a call to give the
    // reports after each save. Its calls still queued end with it.
    std::unique_ptr<QObject> receiver_;

    std::mutex reportsLock_;
    std::deque<Report> reports_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<Job> waiting_;
    bool writing_ = false;
    bool ending_ = false;
    std::optional<Status> last_;  // of the last save that ran
    std::thread thread_;          // started once everything it reads is made
};

}  // namespace lumivid
