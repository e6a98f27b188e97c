#pragma once

#include <QObject>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "app/recorder/recording_space.h"

namespace lumivid {

// The library's disk while a recording runs: a recording that leaves too little room is
// stopped and keeps what it has, rather than failing on a full disk. The disk is asked on a
// thread of its own, one question at a time, and answers on the main thread: a disk that hangs
// (a network folder whose server is gone) never holds the window. Main thread only.
class RecordingDiskWatch : public QObject {
    Q_OBJECT

public:
    // Less than this left on the library's disk stops the recording: raw.mov's last fragment,
    // the pointer log and the project file still need room, and a full disk hurts every other
    // program too.
    static constexpr std::uint64_t kStopMarginBytes = 200'000'000;
    // How often, in ticks of the recording, the disk is looked at: once a second.
    static constexpr int kCheckTicks = 10;
    // How many looks in a row may find the disk's answer still out before it counts as silent:
    // five seconds.
    static constexpr int kSilentChecks = 5;

    // `freeSpace` outlives the watch (both are the controller's); without one, space is not
    // watched.
    explicit RecordingDiskWatch(const FreeSpaceProbe& freeSpace, QObject* parent = nullptr);

    // The recording writes into `folder` from now on; answers about an earlier recording are
    // dropped.
    void watch(const std::filesystem::path& folder);
    // The recording ended: an answer still out is dropped when it comes.
    void forget();
    // Asks the disk how much room is left, unless it has not answered the last question yet:
    // a disk that hangs holds one thread, not one more a second. runningOut() follows, on the
    // main thread, when less than the margin is left.
    void check();
    // A question is out.
    bool isAsking() const { return asking_; }
    // The disk has not answered for kSilentChecks looks at it.
    bool isSilent() const { return unanswered_ >= kSilentChecks; }

    // Whether `freeBytes` on the disk of `folder` is less than the margin; said in the log when
    // it is. From any thread.
    static bool leavesTooLittle(std::optional<std::uint64_t> freeBytes, const std::filesystem::path& folder);

signals:
    // Less than the margin is left on the disk of the folder watched.
    void runningOut();

private:
    void answered(int round, std::optional<std::uint64_t> freeBytes);

    const FreeSpaceProbe& freeSpace_;
    std::filesystem::path folder_;
    int round_ = 0;        // numbers the recordings watched, so a late answer about one gone is dropped
    bool asking_ = false;  // outlives the recording that asked: a disk still holding it is not asked again
    int unanswered_ = 0;   // looks at the disk that found its answer still out
};

}  // namespace lumivid
