#include "app/recorder/recording_disk_watch.h"

#include <optional>

#include "app/log/app_log.h"

namespace lumivid {

bool RecordingDiskWatch::runningOut() const {
    if (!freeSpace_) return false;
    const std::optional<std::uint64_t> free = freeSpace_(folder_);
    if (free && *free < kStopMarginBytes) {
        qCWarning(recorderLog) << "Only" << *free << "bytes free in" << QString::fromStdString(folder_.string());
        return true;
    }
    return false;
}

}  // namespace lumivid
