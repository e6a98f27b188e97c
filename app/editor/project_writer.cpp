#include "app/editor/project_writer.h"

#include <atomic>
#include <utility>

#include <QMetaObject>
#include <QObject>

#include "core/common/thread_handover.h"

namespace lumivid {

struct ProjectWriter::Shared {
    Saved saved;
    // Reports of saves up to this number are not delivered: waitForIdle() answered for them.
    std::atomic<std::uint64_t> answered{0};
    // The writer is gone: nobody waits for a report any more.
    std::atomic<bool> closed{false};
};

ProjectWriter::ProjectWriter(QObject* context, Saved saved)
    : context_(context), shared_(std::make_shared<Shared>()) {
    shared_->saved = std::move(saved);
    thread_ = std::thread([this] { run(); });
}

ProjectWriter::~ProjectWriter() {
    {
        std::lock_guard guard(lock_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
    shared_->closed = true;
}

void ProjectWriter::submit(Save save) {
    {
        std::lock_guard guard(lock_);
        waiting_ = std::move(save);
        ++submitted_;
    }
    changed_.notify_all();
}

void ProjectWriter::submit(Project project, SaveProject save) {
    submit([project = std::move(project), save = std::move(save)] { return save(project); });
}

Status ProjectWriter::waitForIdle() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return !waiting_ && !writing_; });
    shared_->answered = lastRun_;
    return last_ ? *last_ : success();
}

void ProjectWriter::run() {
    std::unique_lock guard(lock_);
    for (;;) {
        // Whatever is waiting is written before the writer ends.
        changed_.wait(guard, [this] { return waiting_.has_value() || ending_; });
        if (!waiting_) return;
        Save save = std::move(*waiting_);
        waiting_.reset();
        const std::uint64_t number = submitted_;
        writing_ = true;
        guard.unlock();

        Status status = save();
        // Let go of what the save carried here, not under the lock.
        save = nullptr;

        if (context_) {
            handover::release(shared_.get());
            QMetaObject::invokeMethod(
                context_,
                [shared = shared_, status, number] {
                    handover::acquire(shared.get());
                    if (shared->closed || number <= shared->answered || !shared->saved) return;
                    shared->saved(status);
                },
                Qt::QueuedConnection);
        }

        guard.lock();
        writing_ = false;
        lastRun_ = number;
        last_ = std::move(status);
        changed_.notify_all();
    }
}

}  // namespace lumivid
