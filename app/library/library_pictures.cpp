#include "app/library/library_pictures.h"

#include <algorithm>

namespace lumivid {

std::optional<QImage> Library::thumbnail(const Folder& folder) const {
    const auto it = pictures_->thumbnails.find(folder);
    return it == pictures_->thumbnails.end() ? std::nullopt : std::optional<QImage>(it->second);
}

std::optional<std::vector<QImage>> Library::scrubFrames(const Folder& folder) const {
    const auto it = pictures_->scrubFrames.find(folder);
    return it == pictures_->scrubFrames.end() ? std::nullopt : std::optional<std::vector<QImage>>(it->second);
}

bool Library::scrubLoading(const Folder& folder) const { return pictures_->scrubLoading.contains(folder); }

double Library::thumbnailTime(double duration) { return std::min(duration, std::max(0.35 * duration, 0.5)); }

std::vector<double> Library::scrubTimes(double duration) {
    std::vector<double> times;
    for (int i = 0; i < scrubFrameCount; ++i) {
        times.push_back((i + 0.5) * duration / scrubFrameCount);
    }
    return times;
}

void Library::makeThumbnail(const Project&) {}
void Library::loadScrubFrames(const Project&) {}

}  // namespace lumivid
