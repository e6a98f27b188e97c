#pragma once

#include <condition_variable>
#include <cstdint>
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
// disk (a project file on a network folder or a busy disk takes a while, and the library's
// update makes the reel's card again). Saves run one at a time in the order they came. Each
// save carries a copy of what it writes, and a newer save writes everything an older one
// would, so of several saves waiting only the newest runs; one already writing always ends.
//
// Each save that ran reports its status on the thread of the context object given, through
// that thread's event loop, so the editor can tell of a failure; reports for a context that is
// gone are dropped. All calls come from one thread, the context's.
class ProjectWriter final {
public:
    // One save: writes what it carries and says how that went. Runs on the writer's thread.
    using Save = std::function<Status()>;
    // How a project is saved (EditorServices::save has this shape).
    using SaveProject = std::function<Status(const Project&)>;
    // Told of each save that ran, on the context's thread.
    using Saved = std::function<void(const Status&)>;

    // `saved` is called on `context`'s thread, which outlives the writer; without a context
    // nothing is reported, and waitForIdle() is the only way to learn how saves went.
    explicit ProjectWriter(QObject* context = nullptr, Saved saved = {});
    // Waits for the save writing now and the one waiting, if any: an edit made before the
    // editor closed is on disk once the writer is gone. Reports still on their way are dropped.
    ~ProjectWriter();
    ProjectWriter(const ProjectWriter&) = delete;
    ProjectWriter& operator=(const ProjectWriter&) = delete;

    // Queues `save` and returns at once. A save still waiting for its turn is dropped for this
    // one and reports nothing.
    void submit(Save save);
    // Queues the saving of a copy of `project` through `save`.
    void submit(Project project, SaveProject save);

    // Waits until every save submitted so far has ended; the status of the last to run (the
    // last submitted), success when none ever ran. Their reports still on their way are not
    // delivered: this answer stands for them, so a failure is told once.
    Status waitForIdle();

private:
    struct Shared;  // what the reports carry to the context's thread

    void run();

    QObject* context_ = nullptr;
    std::shared_ptr<Shared> shared_;

    std::mutex lock_;
    std::condition_variable changed_;
    std::optional<Save> waiting_;
    bool writing_ = false;
    bool ending_ = false;
    std::uint64_t submitted_ = 0;  // numbers the saves; the one waiting has this number
    std::uint64_t lastRun_ = 0;    // the number of the last save that ran
    std::optional<Status> last_;   // its status
    std::thread thread_;           // last: starts once everything it reads is made
};

}  // namespace lumivid
