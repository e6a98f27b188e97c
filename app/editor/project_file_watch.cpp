#include "app/editor/project_file_watch.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <utility>

namespace lumivid {

namespace {

// Enough for every save that may still be on its way to the disk.
constexpr std::size_t kKnownContents = 16;

std::size_t hashOf(const std::string& bytes) { return std::hash<std::string>{}(bytes); }

}  // namespace

ProjectFileWatch::ProjectFileWatch(Clock& clock, std::shared_ptr<EditorWork> work, std::int64_t intervalMs, Read read,
                                   Changed changed)
    : clock_(clock),
      work_(std::move(work)),
      intervalMs_(intervalMs),
      read_(std::move(read)),
      changed_(std::move(changed)),
      self_(std::make_shared<ProjectFileWatch*>(this)) {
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

void ProjectFileWatch::expect(const std::string& bytes) { remember(hashOf(bytes)); }

bool ProjectFileWatch::remember(std::size_t hash) {
    if (std::find(known_.begin(), known_.end(), hash) != known_.end()) return false;
    known_.push_back(hash);
    if (known_.size() > kKnownContents) known_.pop_front();
    return true;
}

void ProjectFileWatch::look() {
    // A read that hangs (a network folder gone away) is not joined by another every interval.
    if (reading_ || !read_ || !work_) return;
    reading_ = true;
    work_->start(EditorJob::projectFile,
                 [read = read_, watch = std::weak_ptr(self_)]() -> EditorWork::Delivery {
                     std::optional<std::string> bytes = read();
                     const std::size_t hash = bytes ? hashOf(*bytes) : 0;
                     return [watch, bytes = std::move(bytes), hash]() mutable {
                         if (const auto self = watch.lock()) (*self)->arrived(std::move(bytes), hash);
                     };
                 });
}

void ProjectFileWatch::arrived(std::optional<std::string> bytes, std::size_t hash) {
    reading_ = false;
    // A file being replaced reads as missing for a moment; the next look finds the new one.
    if (!bytes || bytes->empty()) return;
    if (remember(hash) && changed_) changed_(*bytes);
}

std::optional<std::string> ProjectFileWatch::readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return bytes.str();
}

}  // namespace lumivid
