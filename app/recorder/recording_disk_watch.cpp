#include "app/recorder/recording_disk_watch.h"

#include "app/log/app_log.h"
#include "app/recorder/disk_question.h"

namespace lumivid {

RecordingDiskWatch::RecordingDiskWatch(const FreeSpaceProbe& freeSpace, QObject* parent)
    : QObject(parent), freeSpace_(freeSpace) {}

bool RecordingDiskWatch::leavesTooLittle(std::optional<std::uint64_t> freeBytes, const std::filesystem::path& folder) {
    if (!freeBytes || *freeBytes >= kStopMarginBytes) return false;
    qCWarning(recorderLog) << "Only" << *freeBytes << "bytes free in" << QString::fromStdString(folder.string());
    return true;
}

void RecordingDiskWatch::watch(const std::filesystem::path& folder) {
    folder_ = folder;
    ++round_;
    unanswered_ = 0;
}

void RecordingDiskWatch::forget() {
    ++round_;
    unanswered_ = 0;
}

void RecordingDiskWatch::check() {
    if (!freeSpace_) return;
    if (asking_) {
        // A disk that says nothing is not taken for a full one: the recording goes on, and the
        // user is not interrupted over a question that may yet be answered (a network folder
        // that comes back). If the disk really cannot take the movie, the writer's own failure
        // stops the recording with what it has and says why; the log keeps the silence for
        // whoever looks into it.
        if (++unanswered_ == kSilentChecks) {
            qCWarning(recorderLog) << "The disk of" << QString::fromStdString(folder_.string()) << "has not said for"
                                   << kSilentChecks << "seconds how much room is left; the recording goes on";
        }
        return;
    }
    asking_ = true;
    askDiskOnItsOwnThread(
        *this, [folder = folder_, freeSpace = freeSpace_] { return freeSpace(folder); },
        [round = round_](RecordingDiskWatch& watch, std::optional<std::uint64_t> freeBytes) {
            watch.answered(round, freeBytes);
        });
}

void RecordingDiskWatch::answered(int round, std::optional<std::uint64_t> freeBytes) {
    asking_ = false;
    if (round != round_) return;
    if (isSilent()) {
        qCInfo(recorderLog) << "The disk of" << QString::fromStdString(folder_.string()) << "answered again";
    }
    unanswered_ = 0;
    if (leavesTooLittle(freeBytes, folder_)) emit runningOut();
}

}  // namespace lumivid
