#include "app/library_model/reel_saves.h"

#include <chrono>
#include <memory>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/library_model/library_error.h"
#include "app/library_model/library_folders.h"
#include "app/library_model/library_scans.h"
#include "app/library_model/reel_defaults.h"
#include "app/library_model/reel_list.h"
#include "app/log/app_log.h"
#include "app/polish/background.h"

namespace lumivid {

ReelSaves::ReelSaves(BackgroundQueue& queue, LibraryFolders& folders, LibraryScans& scans, ReelList& reels,
                     const SettingsStore* settings, NameWriter writeName, QObject* parent)
    : QObject(parent),
      queue_(queue),
      folders_(folders),
      scans_(scans),
      reels_(reels),
      settings_(settings),
      writeName_(std::move(writeName)) {}

ReelSaves::~ReelSaves() = default;

void ReelSaves::registerRecording(const Folder& folder, const QString& name, bool hasCamera, double cameraOffset,
                                  bool hasAudio, bool cameraNotFound, Registered done, IfRefused ifRefused) {
    Project::Registration registration = reelDefaults(settings_);
    registration.name = name.toStdString();
    registration.hasCamera = hasCamera;
    registration.cameraOffset = cameraOffset;
    registration.hasAudio = hasAudio;
    registration.cameraNotFound = cameraNotFound;
    registration.created = std::chrono::system_clock::now();
    // The rescan runs on the same thread right after the registration, so the reel is in the
    // list before `done` hears of it, and the main thread never waits for the disk.
    auto registered = std::make_shared<std::optional<Result<Project>>>();
    scans_.scanAfter(
        [folder, registration, registered, ifRefused] {
            registered->emplace(Project::registerReel(folder, registration));
            if (!**registered && ifRefused == IfRefused::removeFolder) {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
        },
        [this, folder, registered, done = std::move(done)]() mutable -> std::function<void()> {
            folders_.releaseProjectFolder(folder);
            Result<Project>& project = **registered;
            std::optional<Result<Project>> outcome;
            if (project) {
                outcome.emplace(std::move(*project));
            } else {
                qCWarning(libraryLog).noquote() << "Registering" << QString::fromStdString(folder.string())
                                                << "failed:" << QString::fromStdString(project.error().describe());
                outcome.emplace(
                    Error(LibraryErrorCode::notAMovie, project.error().message, project.error().describe()));
            }
            return [done = std::move(done), outcome = std::move(*outcome)]() mutable {
                if (done) {
                    done(std::move(outcome));
                }
            };
        });
}

void ReelSaves::rename(const Project& project, const QString& name, Renamed done) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.toStdString() == project.info().name) {
        if (done) done(std::optional<Project>());
        return;
    }
    // A scan that listed before the file changes would show the old name over the new one.
    scans_.noteListChange();
    const auto write = writeName_ ? writeName_ : &ReelSaves::writeName;
    queue_.run(
        this, BackgroundPriority::userInitiated,
        [write, project, newName = trimmed.toStdString()] { return write(project, newName); },
        [this, done = std::move(done)](Result<Project> renamed) {
            if (!renamed) {
                if (done) {
                    done(Error(LibraryErrorCode::saveFailed, "The reel could not be saved.",
                               renamed.error().describe()));
                }
                return;
            }
            takeSaved(*renamed);
            if (done) done(std::optional<Project>(std::move(*renamed)));
        });
}

Result<Project> ReelSaves::writeName(const Project& project, const std::string& name) {
    // Only the name changes in the file: a movie a render recorded in it since the list read
    // the reel, or another program's change, stays.
    const Status saved = Project::changeFile(
        project.infoURL(), [&name](nlohmann::json& record, const ProjectInfo&) { record["name"] = name; });
    if (!saved) {
        qCWarning(libraryLog).noquote() << "Renaming" << folderText(project.folder())
                                        << "failed:" << QString::fromStdString(saved.error().describe());
        return saved.error();
    }
    // The reel as its file now reads; this copy with the new name should it not read at all.
    Result<Project> reread = Project::load(project.folder());
    Project renamed = reread ? std::move(*reread) : project;
    renamed.info().name = name;
    return renamed;
}

Status ReelSaves::writeReel(const Project& project) {
    const auto bytes = project.info().encodeFile();
    if (!bytes) return Error(LibraryErrorCode::saveFailed, "The reel could not be saved.", bytes.error().describe());
    return writeReel(project, *bytes);
}

Status ReelSaves::writeReel(const Project& project, const std::string& bytes, const Project::Expected& expected) {
    if (Status saved = expected ? project.saveEncoded(bytes, expected) : project.saveEncoded(bytes); !saved) {
        // Another program's file, found as it was to be replaced: not a failure of the disk, and
        // the editor must tell it apart.
        if (saved.error().is(LumividCode::projectChanged) || saved.error().is(LumividCode::projectBusy) ||
            saved.error().is(LumividCode::projectTooLarge)) {
            return saved;
        }
        qCWarning(libraryLog).noquote() << "Saving" << folderText(project.folder())
                                        << "failed:" << QString::fromStdString(saved.error().describe());
        return Error(LibraryErrorCode::saveFailed, "The reel could not be saved.", saved.error().describe());
    }
    return success();
}

void ReelSaves::takeSaved(const Project& project) {
    if (reels_.find(project.folder())) {
        scans_.noteListChange();
        reels_.replace(project);
    }
}

}  // namespace lumivid
