#include "app/render_model/render_runs.h"

#include <algorithm>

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

namespace {

// A file's place for comparing two targets: its folder resolved through links, so "a/../b.mp4",
// a link to the folder and the plain path are one place; the file itself need not exist yet.
std::filesystem::path placeOf(const std::filesystem::path& file) {
    std::error_code ignored;
    const std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
    const std::filesystem::path folder = std::filesystem::weakly_canonical(absolute.parent_path(), ignored);
    return (folder.empty() ? absolute.parent_path() : folder) / absolute.filename();
}

}  // namespace

void RenderRuns::start(std::filesystem::path target, std::shared_ptr<void> held, std::shared_ptr<ExportCancel> cancel,
                       Work work, Finished finished) {
    const int id = nextId_++;
    runs_.emplace(id, Run{placeOf(target), std::move(held), cancel, std::move(finished)});
    startOnPool(pool_, [self = QPointer<RenderRuns>(this), id, work = std::move(work)] {
        Status outcome = work();
        callOnMainThread([self, id, outcome = std::move(outcome)] {
            if (self) self->end(id, outcome);
        });
    });
}

bool RenderRuns::isWriting(const std::filesystem::path& file) const {
    const std::filesystem::path place = placeOf(file);
    return std::any_of(runs_.begin(), runs_.end(), [&](const auto& entry) { return entry.second.target == place; });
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
