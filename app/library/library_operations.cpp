#include <cmath>
#include <fstream>
#include <system_error>

#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

#include "app/library/background.h"
#include "app/library/library.h"
#include "app/library/library_log.h"
#include "app/library/library_pictures.h"
#include "app/polish/toaster.h"
#include "app/polish/with_motion.h"
#include "app/settings/settings_store.h"
#include "app/theme/ink.h"
#include "core/media/movie_probe.h"
#include "core/model/choices.h"
#include "core/model/recording_events.h"

namespace lumivid {

namespace {

QString curly(const QString& text) { return QStringLiteral("“") + text + QStringLiteral("”"); }

double defaultZoom() { return SettingsStore::shared().value(SettingsStore::defaultZoom); }

std::optional<AspectRatio> defaultAspect() {
    return choiceFromText<AspectRatio>(SettingsStore::shared().value(SettingsStore::defaultAspect).toStdString());
}

// Sound is there when the movie holds an audio stream; a movie that cannot be read has none.
bool movieHasSound(const std::filesystem::path& movie) {
    const auto probe = probeMovie(movie);
    return probe && probe->hasAudio;
}

// When the movie was made: its birth time where the file system keeps one, else its last
// write, else now.
std::chrono::system_clock::time_point movieCreated(const std::filesystem::path& movie) {
    const QFileInfo info(QString::fromStdString(movie.string()));
    QDateTime made = info.birthTime();
    if (!made.isValid()) {
        made = info.lastModified();
    }
    if (!made.isValid()) {
        return std::chrono::system_clock::now();
    }
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(made.toMSecsSinceEpoch()));
}

// A damaged project file about to be set aside must not replace an older set-aside copy: the
// oldest one is the one most likely to hold what the user made. The newer damaged file moves
// to the next free numbered name instead.
void keepOldestDamagedCopy(const Project& reel) {
    std::error_code error;
    if (!std::filesystem::exists(reel.infoURL(), error) || !std::filesystem::exists(reel.damagedURL(), error)) {
        return;
    }
    for (int n = 2; n < 1000; ++n) {
        const auto spare = reel.folder() / ("project-damaged-" + std::to_string(n) + ".json");
        if (!std::filesystem::exists(spare, error)) {
            std::filesystem::rename(reel.infoURL(), spare, error);
            return;
        }
    }
}

}  // namespace

void Library::registerRecording(const Folder& folder, const QString& name, bool hasCamera, double cameraOffset,
                                bool hasAudio, Registered done) {
    Project::Registration registration;
    registration.name = name.toStdString();
    registration.hasCamera = hasCamera;
    registration.cameraOffset = cameraOffset;
    registration.hasAudio = hasAudio;
    registration.zoomLevel = defaultZoom();
    registration.aspect = defaultAspect();
    registration.created = std::chrono::system_clock::now();
    // The rescan runs on the same thread right after the registration, so the reel is in the
    // list before `done` hears of it, and the main thread never waits for the disk.
    struct Registering {
        Result<Project> project;
        std::uint64_t stamp = 0;
        ScanResult found;
    };
    runInBackground(
        pictures_->pool, this, BackgroundPriority::userInitiated,
        [folder, registration, library = root(), clock = listClock_] {
            Result<Project> project = Project::registerReel(folder, registration);
            const std::uint64_t stamp = ++*clock;
            return Registering{std::move(project), stamp, scan(library)};
        },
        [this, folder, done = std::move(done)](Registering registering) mutable {
            releaseProjectFolder(folder);
            std::optional<Project> registered;
            if (registering.project) {
                registered = std::move(*registering.project);
            } else {
                qCWarning(libraryLog).noquote()
                    << "Registering" << QString::fromStdString(folder.string())
                    << "failed:" << QString::fromStdString(registering.project.error().describe());
            }
            auto tell = [done = std::move(done), registered = std::move(registered)]() mutable {
                if (done) {
                    done(std::move(registered));
                }
            };
            if (publish(std::move(registering.found), registering.stamp, ListMotion::none) == Publication::stale) {
                reloadInBackground(ListMotion::none, std::move(tell));
            } else {
                tell();
            }
        });
}

void Library::importVideo(QWidget* parent) {
    const QString file = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Choose a screen recording to develop in Lumivid"), QString(),
        QStringLiteral("Movies (*.mov *.mp4 *.m4v *.mkv *.webm *.avi);;All files (*)"));
    if (!file.isEmpty()) {
        importVideo(std::filesystem::path(file.toStdString()));
    }
}

void Library::importVideo(const std::filesystem::path& file) {
    const Folder folder = newProjectFolder();
    const Project reel(folder, ProjectInfo{});
    std::error_code error;
    std::filesystem::copy_file(file, reel.rawURL(), std::filesystem::copy_options::overwrite_existing, error);
    QString failure;
    if (error) {
        failure =
            QStringLiteral("The file %1 couldn’t be copied into the library: %2")
                .arg(curly(QString::fromStdString(file.filename().string())), QString::fromStdString(error.message()));
    } else {
        std::ofstream events(reel.eventsURL(), std::ios::binary | std::ios::trunc);
        const auto encoded = RecordingEvents::empty().encodeFile();
        if (encoded) events << *encoded;
        if (!encoded) events.setstate(std::ios::failbit);
        events.close();
        if (!events) {
            failure = QStringLiteral("The pointer log of the new reel couldn’t be written.");
        }
    }
    if (!failure.isEmpty()) {
        releaseProjectFolder(folder);
        std::filesystem::remove_all(folder, error);
        QMessageBox::warning(nullptr, QStringLiteral("Import failed"), failure);
        return;
    }

    const QString fileName = QString::fromStdString(file.filename().string());
    const QString name = QString::fromStdString(file.stem().string());
    runInBackground(
        pictures_->pool, this, BackgroundPriority::userInitiated,
        [movie = reel.rawURL()] { return movieHasSound(movie); },
        [this, folder, name, fileName](bool hasSound) {
            registerRecording(
                folder, name, false, 0, hasSound, [this, folder, fileName](std::optional<Project> project) {
                    if (!project) {
                        std::error_code ignored;
                        std::filesystem::remove_all(folder, ignored);
                        Toaster::shared().show(curly(fileName) + QStringLiteral(" isn’t a video Lumivid can open"),
                                               QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
                        return;
                    }
                    setOpenProject(std::move(project));
                });
        });
}

void Library::rename(const Project& project, const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed.toStdString() == project.info().name) {
        return;
    }
    Project renamed = project;
    renamed.info().name = trimmed.toStdString();
    // A failed save has already said so; the list keeps the name on disk.
    if (update(renamed)) {
        Toaster::shared().show(QStringLiteral("Renamed to ") + curly(trimmed), QStringLiteral("pencil"), Ink::accent());
    }
}

bool Library::update(const Project& project) {
    if (!project.save()) {
        Toaster::shared().show(QStringLiteral("Couldn’t save ") + curly(QString::fromStdString(project.info().name)),
                               QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
        return false;
    }
    for (Project& existing : projects_) {
        if (existing == project) {
            existing = project;
            noteListChange();
            emit projectsChanged();
            break;
        }
    }
    if (openProject_ && *openProject_ == project) {
        setOpenProject(project);
    }
    return true;
}

void Library::trash(const Project& given) {
    // A copy: `given` may be an element of the list this removes it from.
    const Project project = given;
    const QString name = QString::fromStdString(project.info().name);
    const auto trashed = services_.trash
                             ? services_.trash->moveToTrash(Library::key(project.folder()))
                             : Result<QString>(Error{ErrorDomain::platform, "No Trash on this desktop.", {}});
    if (!trashed) {
        qCWarning(libraryLog) << "moving to the Trash failed:" << trashed.error().cause.c_str();
        Toaster::shared().show(QStringLiteral("Couldn’t move ") + curly(name) + QStringLiteral(" to the Trash"),
                               QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
        return;
    }
    if (openProject_ && *openProject_ == project) {
        setOpenProject(std::nullopt);
    }
    withMotion([&] {
        std::vector<Project> kept;
        for (const Project& existing : projects_) {
            if (!(existing == project)) {
                kept.push_back(existing);
            }
        }
        noteListChange();
        setProjects(std::move(kept));
    });

    QPointer<Library> self(this);
    const Folder original = project.folder();
    const std::optional<QString> location = trashed->isEmpty() ? std::nullopt : std::optional<QString>(*trashed);
    Toaster::shared().show(
        QStringLiteral("Moved ") + curly(name) + QStringLiteral(" to the Trash"), QStringLiteral("trash"), Ink::text2(),
        QStringLiteral("Undo"), [self, original, location, name] {
            if (!self || !location) {
                return;
            }
            std::error_code ignored;
            std::filesystem::create_directories(original.parent_path(), ignored);
            const auto restored = self->services_.trash->restore(*location, Library::key(original));
            if (!restored) {
                qCWarning(libraryLog) << "putting back from the Trash failed:" << restored.error().cause.c_str();
                // The list is right as it is: the reel is still in the Trash.
                Toaster::shared().show(
                    QStringLiteral("Couldn’t bring ") + curly(name) + QStringLiteral(" back from the Trash"),
                    QStringLiteral("exclamationmark.triangle.fill"), Ink::warn());
                return;
            }
            self->reloadInBackground(ListMotion::animated);
        });
}

void Library::recover(std::vector<Folder> folders) {
    for (const Folder& folder : folders) {
        recovering_.insert(folder);
    }
    struct Job {
        Folder folder;
        Project::Registration registration;
    };
    std::vector<Job> jobs;
    const double zoom = defaultZoom();
    for (const Folder& folder : folders) {
        Job job{folder, {}};
        const Project reel(folder, ProjectInfo{});
        job.registration.name = folder.filename().string();
        job.registration.zoomLevel = zoom;
        std::error_code error;
        job.registration.hasCamera = std::filesystem::exists(reel.cameraURL(), error);
        jobs.push_back(std::move(job));
    }
    // One folder after the other, all off the main thread; the count comes back at the end.
    runInBackground(
        pictures_->pool, this, BackgroundPriority::utility,
        [jobs = std::move(jobs)]() mutable {
            int rebuilt = 0;
            for (Job& job : jobs) {
                const Project reel(job.folder, ProjectInfo{});
                job.registration.created = movieCreated(reel.rawURL());
                job.registration.hasAudio = movieHasSound(reel.rawURL());
                keepOldestDamagedCopy(reel);
                if (Project::registerReel(job.folder, job.registration)) {
                    ++rebuilt;
                }
            }
            return rebuilt;
        },
        [this, folders = std::move(folders)](int rebuilt) {
            for (const Folder& folder : folders) {
                recovering_.erase(folder);
            }
            if (rebuilt == 0) {
                return;
            }
            reloadInBackground(ListMotion::animated);
            Toaster::shared().show(QStringLiteral("Recovered %1 reel%2 with a damaged project file")
                                       .arg(rebuilt)
                                       .arg(rebuilt == 1 ? QString() : QStringLiteral("s")),
                                   QStringLiteral("bandage.fill"), Ink::warn());
        });
}

}  // namespace lumivid
