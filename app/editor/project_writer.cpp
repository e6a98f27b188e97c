#include "app/editor/project_writer.h"

#include <utility>

#include <QCoreApplication>
#include <QObject>

#include "core/common/thread_handover.h"

namespace lumivid {

ProjectWriter::ProjectWriter() : receiver_(std::make_unique<handover::CallReceiver>()) {
    thread_ = std::thread([this] { run(); });
}

ProjectWriter::~ProjectWriter() {
    {
        std::lock_guard guard(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
    // Reports not given by now have nobody left to tell; the receiver takes their calls with it.
    receiver_.reset();
}

void ProjectWriter::submit(Save save, Saved saved) {
    {
        std::lock_guard guard(lock_);
        waiting_ = Job{std::move(save), std::move(saved)};
    }
    changed_.notify_all();
}

void ProjectWriter::submit(Project project, SaveProject save, Saved saved) {
    submit([project = std::move(project), save = std::move(save)] { return save(project); }, std::move(saved));
}

Status ProjectWriter::waitForIdle() {
    Status last = success();
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [this] { return !waiting_ && !writing_; });
        if (last_) last = *last_;
    }
    giveReports();
    return last;
}

void ProjectWriter::giveReports() {
    std::deque<Report> taken;
    {
        std::lock_guard guard(reportsLock_);
        taken.swap(reports_);
    }
    for (Report& report : taken) {
        if (report.saved) report.saved(report.status);
    }
}

void ProjectWriter::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        // Whatever waits is written before the writer ends.
        changed_.wait(guard, [this] { return waiting_.has_value() || ending_; });
        if (!waiting_) return;
        Job job = std::move(*waiting_);
        waiting_.reset();
        writing_ = true;
        guard.unlock();

        const Status status = job.save();
        // Let go of what the save carried here, not under the lock.
        job.save = nullptr;
        {
            std::lock_guard reportsGuard(reportsLock_);
            reports_.push_back({std::move(job.saved), status});
        }
        // The writer outlives the call: its receiver, which ends first, takes the call with it.
        auto* event = new handover::CallEventOf([this] { giveReports(); });
        handover::release(event);
        QCoreApplication::postEvent(receiver_.get(), event);

        guard.lock();
        writing_ = false;
        last_ = status;
        changed_.notify_all();
    }
}

}  // namespace lumivid
