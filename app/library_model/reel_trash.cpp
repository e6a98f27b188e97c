/*
 * Moves a reel folder to the desktop's Trash and puts it back. The disk work runs on the
 * background queue, and the list, pictures and caller are updated on the main thread once the disk
 * answers. moveToTrash uses moving_ to refuse a second move of the same folder. It marks the scans
 * as stale both before and after the move, then removes the reel from the list, forgets its
 * pictures and emits reelTrashed. restore counts itself in restoring_, makes the parent folders
 * again before asking the Trash, and on success reloads the list from disk. pending() adds the two
 * counts together.
 */
#include "app/library_model/reel_trash.h"

#include <system_error>
#include <utility>

#include "app/library_model/library_error.h"
#include "app/library_model/library_scans.h"
#include "app/library_model/reel_list.h"
#include "app/library_model/reel_pictures.h"
#include "app/log/app_log.h"
#include "app/polish/background.h"
#include "app/polish/with_motion.h"
#include "platform/desktop/trash.h"

namespace lumivid {

ReelTrash::ReelTrash(std::shared_ptr<Trash> trash, BackgroundQueue& queue, LibraryScans& scans, ReelList& reels,
                     ReelPictures& pictures, QObject* parent)
    : QObject(parent),
      trash_(std::move(trash)),
      queue_(queue),
      scans_(scans),
      reels_(reels),
      pictures_(pictures) {}

ReelTrash::~ReelTrash() = default;

void ReelTrash::moveToTrash(const Project& given, Moved done) {
    // A copy: `given` may be an element of the list this removes it from.
    const Project project = given;
    if (!trash_) {
        qCWarning(libraryLog) << "moving to the Trash failed: no Trash on this desktop";
        if (done) done(Error(LibraryErrorCode::trashFailed, "No Trash on this desktop."));
        return;
    }
    // insert() returns false for a folder already moving, so a repeated ask returns here without
    // calling `done`.
    if (!moving_.insert(project.folder()).second) return;
    // A scan that lists before the folder has left would show the reel again: the ones under
    // way now are made again, and so are those that list while it moves (below).
    scans_.noteListChange();
    queue_.run(
        this, BackgroundPriority::userInitiated,
        [trash = trash_, folder = project.folder()] { return trash->moveToTrash(folder); },
        [this, project, done = std::move(done)](Result<std::filesystem::path> trashed) {
            // Erased whatever the outcome, so a failed move can be asked for again and pending()
            // drops it.
            moving_.erase(project.folder());
            if (!trashed) {
                qCWarning(libraryLog) << "moving to the Trash failed:" << trashed.error().cause.c_str();
                if (done) done(Error(LibraryErrorCode::trashFailed, trashed.error().message, trashed.error().cause));
                return;
            }
            scans_.noteListChange();
            withMotion([&] { reels_.remove(project.folder()); });
            pictures_.forget(project.folder());
            emit reelTrashed(project.folder());
            if (done) {
                // An empty path from the Trash becomes no location, and restore() later refuses
                // that with restoreFailed.
                done(Trashed{project, trashed->empty() ? std::nullopt : std::optional<std::filesystem::path>(*trashed)});
            }
        });
}

void ReelTrash::restore(const Trashed& trashed, Restored done) {
    const std::filesystem::path& original = trashed.project.folder();
    if (!trashed.location || !trash_) {
        qCWarning(libraryLog) << "putting back from the Trash failed: the Trash gave no place for"
                              << folderText(original);
        if (done) done(Error(LibraryErrorCode::restoreFailed, "The Trash gave no place for the reel."));
        return;
    }
    ++restoring_;
    queue_.run(
        this, BackgroundPriority::userInitiated,
        [trash = trash_, original, location = *trashed.location] {
            // Errors from making the parent folders are dropped; only the Trash's answer decides
            // the outcome.
            std::error_code ignored;
            std::filesystem::create_directories(original.parent_path(), ignored);
            return trash->restore(location, original);
        },
        [this, done = std::move(done)](Status restored) {
            // Lowered on either outcome, matching the rise before the queue ran.
            --restoring_;
            if (!restored) {
                qCWarning(libraryLog) << "putting back from the Trash failed:" << restored.error().cause.c_str();
                // The list is right as it is: the reel is still in the Trash.
                if (done) done(Error(LibraryErrorCode::restoreFailed, restored.error().message, restored.error().cause));
                return;
            }
            // The reel is not put back into the list directly; the animated reload lists it as the
            // disk now holds it.
            scans_.reloadInBackground(LibraryScans::ListMotion::animated);
            if (done) done(success());
        });
}

}  // namespace lumivid
