#include "app/editor/project_file_watch.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

namespace lumivid {

namespace {

// Enough for every save that may still be on its way to the disk.
constexpr std::size_t kKnownContents = 16;

std::size_t hashOf(const std::string& bytes) { return std::hash<std::string>{}(bytes); }

}  // namespace

ProjectFileWatch::ProjectFileWatch(Clock& clock, std::int64_t intervalMs, Read read, Changed changed)
    : clock_(clock), intervalMs_(intervalMs), read_(std::move(read)), changed_(std::move(changed)) {
    schedule();
}

ProjectFileWatch::~ProjectFileWatch() { stop(); }

void ProjectFileWatch::stop() {
    if (timer_) clock_.cancel(*timer_);
    timer_.reset();
}

void ProjectFileWatch::schedule() {
    if (intervalMs_ <= 0) return;
    timer_ = clock_.schedule(intervalMs_, [this] {
        timer_.reset();
        look();
        schedule();
    });
}

void ProjectFileWatch::expect(const std::string& bytes) {
    const std::size_t hash = hashOf(bytes);
    if (std::find(known_.begin(), known_.end(), hash) != known_.end()) return;
    known_.push_back(hash);
    if (known_.size() > kKnownContents) known_.pop_front();
}

void ProjectFileWatch::look() {
    const std::optional<std::string> bytes = read_ ? read_() : std::nullopt;
    // A file being replaced reads as missing for a moment; the next look finds the new one.
    if (!bytes || bytes->empty()) return;
    const std::size_t hash = hashOf(*bytes);
    if (std::find(known_.begin(), known_.end(), hash) != known_.end()) return;
    expect(*bytes);
    if (changed_) changed_(*bytes);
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
