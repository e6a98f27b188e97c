#include "app/editor/project_file_watch.h"

#include "core/common/atomic_file.h"
#include "core/model/project.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <utility>

namespace lumivid {

namespace {

// Enough for every save that may still be on its way to the disk.
constexpr std::size_t kOwnContentsKept = 16;

}  // namespace

class ProjectFileWatch::OwnContents {
public:
    void add(std::size_t hash) {
        const std::lock_guard guard(lock_);
        if (std::find(hashes_.begin(), hashes_.end(), hash) != hashes_.end()) return;
        hashes_.push_back(hash);
        if (hashes_.size() > kOwnContentsKept) hashes_.pop_front();
    }
    bool has(std::size_t hash) const {
        const std::lock_guard guard(lock_);
        return std::find(hashes_.begin(), hashes_.end(), hash) != hashes_.end();
    }

private:
    mutable std::mutex lock_;
    std::deque<std::size_t> hashes_;
};

std::size_t ProjectFileWatch::contentHash(std::string_view bytes) { return std::hash<std::string_view>{}(bytes); }

ProjectFileWatch::ProjectFileWatch(Clock& clock, std::shared_ptr<EditorWork> work, std::int64_t intervalMs, Read read,
                                   Changed changed, Placed placed, Unreadable unreadable)
    : clock_(clock),
      work_(std::move(work)),
      intervalMs_(intervalMs),
      read_(std::move(read)),
      changed_(std::move(changed)),
      placed_(std::move(placed)),
      unreadable_(std::move(unreadable)),
      self_(std::make_shared<ProjectFileWatch*>(this)),
      own_(std::make_shared<OwnContents>()) {
    schedule();
}

ProjectFileWatch::~ProjectFileWatch() {
    if (timer_) clock_.cancel(*timer_);
}

void ProjectFileWatch::schedule() {
    if (intervalMs_ <= 0) return;
    timer_ = clock_.schedule(intervalMs_, [this] {
        timer_.reset();
        look();
        schedule();
    });
}

void ProjectFileWatch::expect(const std::string& bytes) { own_->add(contentHash(bytes)); }

ProjectFileWatch::Expect ProjectFileWatch::expecter() const {
    return [own = own_](std::size_t hash) { own->add(hash); };
}

void ProjectFileWatch::look() {
    // A read that hangs (a network folder gone away) is not joined by another every interval.
    if (reading_ || !read_ || !work_) return;
    reading_ = true;
    work_->start(EditorJob::projectFile, [read = read_, watch = std::weak_ptr(self_)]() -> EditorWork::Delivery {
        Reading reading = read();
        const std::size_t hash = reading.file.bytes ? contentHash(*reading.file.bytes) : 0;
        return [watch, reading = std::move(reading), hash]() mutable {
            if (const auto self = watch.lock()) (*self)->arrived(std::move(reading), hash);
        };
    });
}

void ProjectFileWatch::arrived(Reading reading, std::size_t hash) {
    reading_ = false;
    if (placed_) placed_(reading.folder);
    if (reading.file.problem) {
        // Another program left a file the editor cannot read: a save would write over what it
        // never saw. Told once; whatever reads next is news, even content seen before.
        lastSeen_.reset();
        if (!std::exchange(toldUnreadable_, true) && unreadable_) unreadable_(reading.file.problem);
        return;
    }
    // A file being replaced reads as missing for a moment; the next look finds the new one.
    if (!reading.file.bytes || reading.file.bytes->empty()) return;
    if (std::exchange(toldUnreadable_, false) && unreadable_) unreadable_(std::nullopt);
    if (lastSeen_ == hash) return;
    lastSeen_ = hash;
    if (own_->has(hash)) return;
    if (changed_) changed_(*reading.file.bytes);
}

ProjectFileWatch::FileRead ProjectFileWatch::readFile(const std::string& file) {
    // Another program may have put anything at the name: a FIFO would hang a plain read, a link
    // to a device never end it. The one reader of outside files opens without blocking, takes
    // regular files only and no more than a project file's cap.
    auto bytes = readWholeFile(file, Project::kFileLimitBytes);
    if (bytes) return std::optional(std::move(*bytes));
    const Error& error = bytes.error();
    if (error.domain == ErrorDomain::fileSystem && (error.code == ENOENT || error.code == ENOTDIR)) return {};
    return FileRead::unreadable(error);
}

}  // namespace lumivid
