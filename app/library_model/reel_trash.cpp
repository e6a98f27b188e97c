#include "app/library_model/reel_trash.h"

#include <system_error>
#include <utility>

#include "app/library_model/library_error.h"
#include "app/library_model/library_scans.h"
#include "app/library_model/reel_list.h"
#include "app/library_model/reel_pictures.h"
#include "app/log/app_log.h"
#include "app/polish/with_motion.h"
#include "platform/desktop/trash.h"

namespace lumivid {

ReelTrash::ReelTrash(std::shared_ptr<Trash> trash, LibraryScans& scans, ReelList& reels, ReelPictures& pictures,
                     QObject* parent)
    : QObject(parent), trash_(std::move(trash)), scans_(scans), reels_(reels), pictures_(pictures) {}

ReelTrash::~ReelTrash() = default;

Result<ReelTrash::Trashed> ReelTrash::moveToTrash(const Project& given) {
    // A copy: `given` may be an element of the list this removes it from.
    const Project project = given;
    const auto trashed =
        trash_ ? trash_->moveToTrash(project.folder())
               : Result<std::filesystem::path>(Error{ErrorDomain::platform, "No Trash on this desktop.", {}});
    if (!trashed) {
        qCWarning(libraryLog) << "moving to the Trash failed:" << trashed.error().cause.c_str();
        return Error(LibraryErrorCode::trashFailed, trashed.error().message, trashed.error().cause);
    }
    scans_.noteListChange();
    withMotion([&] { reels_.remove(project.folder()); });
    pictures_.forget(project.folder());
    emit reelTrashed(project.folder());
    return Trashed{project, trashed->empty() ? std::nullopt : std::optional<std::filesystem::path>(*trashed)};
}

Status ReelTrash::restore(const Trashed& trashed) {
    const std::filesystem::path& original = trashed.project.folder();
    if (!trashed.location || !trash_) {
        qCWarning(libraryLog) << "putting back from the Trash failed: the Trash gave no place for"
                              << folderText(original);
        return Error(LibraryErrorCode::restoreFailed, "The Trash gave no place for the reel.");
    }
    std::error_code ignored;
    std::filesystem::create_directories(original.parent_path(), ignored);
    const auto restored = trash_->restore(*trashed.location, original);
    if (!restored) {
        qCWarning(libraryLog) << "putting back from the Trash failed:" << restored.error().cause.c_str();
        // The list is right as it is: the reel is still in the Trash.
        return Error(LibraryErrorCode::restoreFailed, restored.error().message, restored.error().cause);
    }
    scans_.reloadInBackground(LibraryScans::ListMotion::animated);
    return success();
}

}  // namespace lumivid
