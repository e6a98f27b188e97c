#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <QObject>

#include "core/common/error.h"
#include "core/model/project.h"

namespace lumivid {

class BackgroundQueue;
class LibraryScans;
class ReelList;
class ReelPictures;
class Trash;

// Reels moved to the desktop's Trash and put back from it. The Trash itself (the folder's
// rename, its record, the folders made again) is asked on the library's threads, so a sleeping
// or hung disk never holds the window's thread; the list changes, and the caller hears, on the
// main thread once the disk has answered. Main thread.
class ReelTrash : public QObject {
    Q_OBJECT

public:
    // `trash`: the desktop's; none refuses every move.
    ReelTrash(std::shared_ptr<Trash> trash, BackgroundQueue& queue, LibraryScans& scans, ReelList& reels,
              ReelPictures& pictures, QObject* parent = nullptr);
    ~ReelTrash() override;

    // A reel in the Trash and where the Trash keeps it, to put it back.
    struct Trashed {
        Project project;
        std::optional<std::filesystem::path> location;
    };
    using Moved = std::function<void(Result<Trashed>)>;
    // Moves the reel folder to the Trash; once it is there, takes the reel out of the list (with
    // the window's motion) and `done` hears where the Trash keeps it. trashFailed changes
    // nothing. A reel already on its way to the Trash is not asked for again: `done` hears
    // nothing of the second ask.
    void moveToTrash(const Project& project, Moved done = {});
    using Restored = std::function<void(Status)>;
    // Puts a trashed reel back where it was (making the folders above it again), then rescans;
    // `done` hears restoreFailed when the Trash cannot (something else took its place, the
    // Trash gave no location).
    void restore(const Trashed& trashed, Restored done = {});
    // Moves and puttings back asked for whose disk has not answered yet (a putting back's
    // rescan is the scans' own: LibraryScans::isLoading()).
    int pending() const { return static_cast<int>(moving_.size()) + restoring_; }

signals:
    // A reel went to the Trash: whoever shows it as open closes it.
    void reelTrashed(const std::filesystem::path& folder);

private:
    std::shared_ptr<Trash> trash_;
    BackgroundQueue& queue_;
    LibraryScans& scans_;
    ReelList& reels_;
    ReelPictures& pictures_;
    std::set<std::filesystem::path> moving_;
    int restoring_ = 0;
};

}  // namespace lumivid
