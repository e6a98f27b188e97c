#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include <QObject>

#include "core/common/error.h"
#include "core/model/project.h"

namespace lumivid {

class LibraryScans;
class ReelList;
class ReelPictures;
class Trash;

// Reels moved to the desktop's Trash and put back from it. Main thread.
class ReelTrash : public QObject {
    Q_OBJECT

public:
    // `trash`: the desktop's; none refuses every move.
    ReelTrash(std::shared_ptr<Trash> trash, LibraryScans& scans, ReelList& reels, ReelPictures& pictures,
              QObject* parent = nullptr);
    ~ReelTrash() override;

    // A reel in the Trash and where the Trash keeps it, to put it back.
    struct Trashed {
        Project project;
        std::optional<std::filesystem::path> location;
    };
    // Moves the reel folder to the Trash and takes it out of the list (with the window's
    // motion); trashFailed changes nothing.
    Result<Trashed> moveToTrash(const Project& project);
    // Puts a trashed reel back where it was and rescans; restoreFailed when the Trash cannot
    // (something else took its place, the Trash gave no location).
    Status restore(const Trashed& trashed);

signals:
    // A reel went to the Trash: whoever shows it as open closes it.
    void reelTrashed(const std::filesystem::path& folder);

private:
    std::shared_ptr<Trash> trash_;
    LibraryScans& scans_;
    ReelList& reels_;
    ReelPictures& pictures_;
};

}  // namespace lumivid
