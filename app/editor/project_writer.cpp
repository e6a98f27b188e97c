#include "app/editor/project_writer.h"

#include <deque>
#include <utility>

#include <QMetaObject>
#include <QObject>

#include "core/common/thread_handover.h"

namespace lumivid {

// Filled on the writer's thread, emptied on the context's: by the event each finished save
// posts, or by waitForIdle(), whichever comes first. Shared with the posted events, which may
// arrive after the writer is gone.
struct ProjectWriter::Reports {
    struct Report {
        Saved saved;
        Status status;
    };

    std::mutex lock;
    std::deque<Report> ready;
    bool closed = false;  // the writer is gone: nobody is left to tell

    void add(Saved saved, Status status) {
        std::lock_guard guard(lock);
        ready.push_back({std::move(saved), std::move(status)});
    }

    // Gives the reports in the order their saves ran. Called on the context's thread only.
    void give() {
        std::deque<Report> taken;
        {
            std::lock_guard guard(lock);
            if (closed) return;
            taken.swap(ready);
        }
        for (Report& report : taken) {
            if (report.saved) report.saved(report.status);
        }
    }

    void close() {
        std::lock_guard guard(lock);
        closed = true;
        ready.clear();
    }
};

ProjectWriter::ProjectWriter(QObject* context) : context_(context), reports_(std::make_shared<Reports>()) {
    thread_ = std::thread([this] { run(); });
}

ProjectWriter::~ProjectWriter() {
    {
        std::lock_guard guard(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
    reports_->close();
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
    reports_->give();
    return last;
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
        reports_->add(std::move(job.saved), status);
        if (context_) {
            handover::release(reports_.get());
            QMetaObject::invokeMethod(
                context_,
                [reports = reports_] {
                    handover::acquire(reports.get());
                    reports->give();
                },
                Qt::QueuedConnection);
        }

        guard.lock();
        writing_ = false;
        last_ = status;
        changed_.notify_all();
    }
}

}  // namespace lumivid
