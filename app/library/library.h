#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QString>

#include "app/library/library_services.h"
#include "core/model/project.h"

class QWidget;

namespace lumivid {

// The reel library: where reels live, the list of them, the search and day groups the window
// shows, every operation on a single reel, the reels' pictures, the open reel and the
// application-wide interface flags. One shared instance for the process; everything runs on
// the main thread, background work reports back there.
class Library : public QObject {
    Q_OBJECT

public:
    using Folder = std::filesystem::path;
    // The folder keys of the picture maps and the signals: the folder's path text.
    static QString key(const Folder& folder);

    struct Day {
        QString title;
        std::vector<Project> reels;
    };

    // What registering a recording hands back, on the main thread: the reel, or none.
    using Registered = std::function<void(std::optional<Project>)>;

    // Created on first use with the platform's services, never released.
    static Library& shared();

    // A library of its own, for tests and tools; `services` replaces the platform's.
    explicit Library(LibraryServices services, QObject* parent = nullptr);
    ~Library() override;

    // --- Fields ---------------------------------------------------------------------------
    const std::vector<Project>& projects() const { return projects_; }
    // Pictures by reel folder; entries are never removed during a run.
    std::optional<QImage> thumbnail(const Folder& folder) const;
    std::optional<std::vector<QImage>> scrubFrames(const Folder& folder) const;
    bool scrubLoading(const Folder& folder) const;

    const QString& query() const { return query_; }
    void setQuery(const QString& query);

    const std::optional<Project>& openProject() const { return openProject_; }
    void setOpenProject(std::optional<Project> project);

    bool hasScreenAccess() const { return hasScreenAccess_; }
    void setHasScreenAccess(bool allowed);
    // Asks the platform's probe again and stores its answer.
    void refreshScreenAccess();

    bool showPermissionSheet() const { return showPermissionSheet_; }
    void setShowPermissionSheet(bool show);
    bool showWelcome() const { return showWelcome_; }
    void setShowWelcome(bool show);
    int welcomeStep() const { return welcomeStep_; }
    void setWelcomeStep(int step);

    const LibraryServices& services() const { return services_; }

    // --- Folder, scan, search and days ------------------------------------------------------
    // LUMIVID_LIBRARY_DIR when set and not empty, else the Videos folder + "Lumivid". Read
    // afresh on every call; nothing is created.
    static std::filesystem::path root();
    // The "exportFolder" setting when not empty, else root() / "Exports".
    static std::filesystem::path exportFolder();

    // What one scan of the library folder found: the reels newest first (equal dates in the
    // order they were listed) and the folders that hold a movie but no readable project file.
    struct ScanResult {
        std::vector<Project> reels;
        std::vector<Folder> damaged;
    };
    // Scans `folder` (created when missing): reels directly in it or one level down. Reads no
    // library state, so it runs on any thread.
    static ScanResult scan(const Folder& folder);

    // Rescans root() on the calling thread and publishes the list before returning; starts
    // missing thumbnails and the recovery of damaged reels. For the automation hooks, tools and
    // tests; the window's own loads go through reloadInBackground().
    void reload();
    // Whether the published list changes with the window's motion.
    enum class ListMotion { none, animated };
    // The same scan on the library's threads, its list published on the main thread in one
    // step. A list is only ever replaced by what a later scan saw: a scan that began before one
    // already published is dropped, and one that began before a change made here (trash, save)
    // scans again. `then` runs on the main thread once the published list holds what the disk
    // held when this call was made.
    void reloadInBackground(ListMotion motion = ListMotion::none, std::function<void()> then = {});
    // False until the first scan is published: before that an empty list means "not known yet".
    bool hasLoaded() const { return loaded_; }
    // Background scans asked for and not yet published or dropped.
    bool isLoading() const { return scansRunning_ > 0; }
    std::vector<Project> filtered() const;
    std::vector<Day> days() const;
    std::vector<Day> days(const QDate& today) const;
    static QString dayTitle(const QDate& day, const QDate& today);

    // Creates root()/yyyy-MM-dd/HH.mm.ss (with "-2", "-3"… on a clash) and returns it; the
    // folder counts as being written into until it is registered or released.
    std::filesystem::path newProjectFolder(const QDateTime& date = QDateTime::currentDateTime());
    // The recorder gave up on a folder from newProjectFolder: recovery may look at it again.
    void releaseProjectFolder(const Folder& folder);
    bool isBeingWritten(const Folder& folder) const;

    // --- Reel operations --------------------------------------------------------------------
    // Registers a folder holding raw.mov and events.json, then rescans; `done` gets the reel
    // or none on the main thread.
    void registerRecording(const Folder& folder, const QString& name, bool hasCamera, double cameraOffset,
                           bool hasAudio, Registered done = {});
    // Asks for a movie with an open dialog over `parent`, then imports it.
    void importVideo(QWidget* parent = nullptr);
    // Copies the movie into a new reel, registers it and opens it; toasts when refused.
    void importVideo(const std::filesystem::path& file);
    void rename(const Project& project, const QString& name);
    // Saves a changed reel and puts it in place of the old value; false (and a toast) when the
    // file could not be written, the list then keeps what is on disk.
    bool update(const Project& project);
    // Moves the reel folder to the Trash with an Undo toast.
    void trash(const Project& project);

    // --- Pictures ---------------------------------------------------------------------------
    void makeThumbnail(const Project& project);
    void loadScrubFrames(const Project& project);

    static constexpr int thumbnailLongSide = 720;
    static constexpr int scrubFrameCount = 12;
    static constexpr int scrubFrameMaxSide = 480;
    static constexpr double scrubTolerance = 0.25;
    static double thumbnailTime(double duration);
    // Which request the shown thumbnail answers (1 for the first); 0 without one.
    std::uint64_t thumbnailGeneration(const Folder& folder) const;
    // Blocks until the background work started so far has finished; its results are then
    // waiting in the event queue. For tools and tests.
    void waitForBackgroundWork();
    static std::vector<double> scrubTimes(double duration);

signals:
    void projectsChanged();
    void thumbnailChanged(const QString& folder);
    void scrubFramesChanged(const QString& folder);
    void queryChanged(const QString& query);
    void openProjectChanged();
    void hasScreenAccessChanged(bool allowed);
    void showPermissionSheetChanged(bool show);
    void showWelcomeChanged(bool show);
    void welcomeStepChanged(int step);

private:
    struct Pictures;

    enum class Publication { shown, superseded, stale };
    // How a published list asks for its missing thumbnails: all at once, or a batch on each of
    // the event loop's next passes, apart from the step that rebuilt the window.
    enum class ThumbnailRequests { now, inBatches };

    void setProjects(std::vector<Project> projects);
    // Shows a scan that began at `stamp`, unless a later scan or change of the list came first.
    Publication publish(ScanResult scan, std::uint64_t stamp, ListMotion motion,
                        ThumbnailRequests requests = ThumbnailRequests::inBatches);
    // Asks for the thumbnails the list lacks, from `requestCursor_` on, at most `limit` of them;
    // true when the end of the list was reached.
    bool requestMissingThumbnails(std::size_t limit);
    void requestNextThumbnailBatch();
    // A change of the list made here, without a scan: scans that began before it are stale.
    void noteListChange();
    // Announces the next few thumbnails that arrived.
    void announceThumbnails();
    void recover(std::vector<Folder> folders);

    LibraryServices services_;
    std::vector<Project> projects_;
    QString query_;
    std::optional<Project> openProject_;
    bool hasScreenAccess_ = false;
    bool showPermissionSheet_ = false;
    bool showWelcome_ = false;
    int welcomeStep_ = 0;
    std::set<Folder> beingWritten_;
    std::set<Folder> recovering_;
    // Scans take a number from this clock when they begin listing, changes of the list made here
    // when they are made; shared with the scans running on the library's threads.
    std::shared_ptr<std::atomic<std::uint64_t>> listClock_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t shownScan_ = 0;
    std::uint64_t lastChange_ = 0;
    bool loaded_ = false;
    int scansRunning_ = 0;
    std::size_t requestCursor_ = 0;
    bool batchScheduled_ = false;
    std::unique_ptr<Pictures> pictures_;
};

}  // namespace lumivid
