#pragma once

#include <cstdint>
#include <filesystem>

#include "app/recorder/recording_space.h"

namespace lumivid {

// The library's disk while a recording runs: a recording that leaves too little room is
// stopped and keeps what it has, rather than failing on a full disk. Main thread only.
class RecordingDiskWatch {
public:
    // Less than this left on the library's disk stops the recording: raw.mov's last fragment,
    // the pointer log and the project file still need room, and a full disk hurts every other
    // program too.
    static constexpr std::uint64_t kStopMarginBytes = 200'000'000;
    // How often, in ticks of the recording, the disk is looked at: once a second.
    static constexpr int kCheckTicks = 10;

    // `freeSpace` outlives the watch (both are the controller's); without one, space is not
    // watched.
    explicit RecordingDiskWatch(const FreeSpaceProbe& freeSpace) : freeSpace_(freeSpace) {}

    // The recording writes into `folder` from now on.
    void watch(const std::filesystem::path& folder) { folder_ = folder; }
    // Whether less than the margin is left on the disk of the folder watched.
    bool runningOut() const;

private:
    const FreeSpaceProbe& freeSpace_;
    std::filesystem::path folder_;
};

}  // namespace lumivid
