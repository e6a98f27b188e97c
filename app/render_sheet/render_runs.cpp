#include "app/render_sheet/render_runs.h"

#include <utility>

#include <QPointer>

#include "core/common/thread_handover.h"

namespace lumivid {

namespace {

// A render blocks its thread from the first frame to the last; each has one to itself, and a
// pool of its own keeps them off the threads the rest of the application shares.
constexpr int kMostRunsAtOnce = 64;

}  // namespace

RenderRuns::RenderRuns() { pool_.setMaxThreadCount(kMostRunsAtOnce); }

RenderRuns::~RenderRuns() { stopNow(); }

RenderRuns& RenderRuns::shared() {
    static RenderRuns runs;
    return runs;
}

void RenderRuns::start(std::shared_ptr<void> held, std::shared_ptr<ExportCancel> cancel, Work work, Finished finished) {
    const int id = nextId_++;
    runs_.emplace(id, Run{std::move(held), cancel, std::move(finished)});
    startOnPool(pool_, [self = QPointer<RenderRuns>(this), id, work = std::move(work)] {
        Status outcome = work();
        callOnMainThread([self, id, outcome = std::move(outcome)] {
            if (self) self->end(id, outcome);
        });
    });
}

void RenderRuns::end(int id, const Status& outcome) {
    const auto found = runs_.find(id);
    if (found == runs_.end()) return;
    // Taken out before it is told, so whoever hears of the end sees it ended.
    Run run = std::move(found->second);
    runs_.erase(found);
    if (run.finished) run.finished(outcome);
    run.held.reset();
    if (!runs_.empty()) return;
    emit allEnded();
    for (auto& done : std::exchange(whenAllEnded_, {})) done();
}

void RenderRuns::stopBeforeQuit(std::function<void()> done) {
    for (auto& [id, run] : runs_) run.cancel->cancel();
    if (runs_.empty()) {
        if (done) done();
        return;
    }
    if (done) whenAllEnded_.push_back(std::move(done));
}

void RenderRuns::stopNow() {
    for (auto& [id, run] : runs_) run.cancel->cancel();
    pool_.waitForDone();
    runs_.clear();
    for (auto& done : std::exchange(whenAllEnded_, {})) done();
}

}  // namespace lumivid
