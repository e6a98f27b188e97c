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

#include <QDateTime>
#include <QObject>
#include <QString>

#include "app/library/library_services.h"
#include "core/common/error.h"
#include "core/model/project.h"

class QThreadPool;

namespace lumivid {

class BackgroundQueue;
class ImportJob;
class ReelList;
class ReelPictures;
class RecorderKey;
class ScreenAccessModel;
class SettingsStore;

// The reel library: where reels live, the list of them (reels()), their pictures (pictures()),
// whether the screen may be recorded (screenAccess()), and every operation on a single reel.
// The operations return what became of them; telling the user is the screens' part. One
// shared instance for the process; everything runs on the main thread, background work
// reports back there.
class Library : public QObject {
    Q_OBJECT

public:
    using Folder = std::filesystem::path;

    // Why a reel had no readable project file: the file itself was damaged, or the recording
    // was cut short (a crash, a kill) before the normal stop wrote it.
    enum class Recovery { damagedProject, interruptedRecording };
    Q_ENUM(Recovery)

    // Created on first use with the platform's services, never released.
    static Library& shared();

    // A library of its own, for tests and tools; `services` replaces the platform's.
    explicit Library(LibraryServices services, QObject* parent = nullptr);
    ~Library() override;

    ReelList& reels() { return *reels_; }
    const ReelList& reels() const { return *reels_; }
    ReelPictures& pictures() { return *pictures_; }
    ScreenAccessModel& screenAccess() { return *screenAccess_; }
    // The key bound to start and stop a recording, as everything that names it shows it.
    RecorderKey& recorderKey() { return *recorderKey_; }
    const LibraryServices& services() const { return services_; }

    // --- Folder and scans -------------------------------------------------------------------
    // LUMIVID_LIBRARY_DIR when set and not empty, else the Videos folder + "Lumivid". Read
    // afresh on every call; nothing is created.
    static std::filesystem::path root();
    // The "exportFolder" setting of `settings` when not empty (read by exportFolderNamed),
    // else root() / "Exports".
    static std::filesystem::path exportFolder(const SettingsStore& settings);
    // The folder a stored "exportFolder" text names: "~" and "~/…" start at the home folder, as
    // a person editing the settings file means them; a full path is itself. Anything else
    // (a relative path, "~someone") is kept as written, relative, and ExportFolderCheck refuses
    // it: guessing a working folder would put movies where nobody looks.
    static std::filesystem::path exportFolderNamed(const QString& setting);

    // What one scan of the library folder found: the reels newest first (equal dates in the
    // order they were listed) and the folders that hold a movie but no readable project file.
    struct ScanResult {
        std::vector<Project> reels;
        std::vector<Folder> damaged;
        // Reels whose project file is larger than Lumivid reads: no damage, and never rebuilt
        // (that would drop every edit the file holds). Named after their folder.
        std::vector<Project> tooLarge;
    };
    // Scans `folder` (created when missing): reels directly in it or one level down, and tells
    // `copies` which of them hold a recovery copy beside them. Reads no library state, so it runs
    // on any thread.
    static ScanResult scan(const Folder& folder, const std::optional<RecoveryCopies>& copies = std::nullopt);

    // Rescans root() on the calling thread and shows the list before returning; starts
    // missing thumbnails and the recovery of damaged reels. For the automation hooks, tools and
    // tests; the window's own loads go through reloadInBackground().
    void reload();
    // Whether the shown list changes with the window's motion.
    enum class ListMotion { none, animated };
    // The same scan on the library's threads, its list shown on the main thread in one step.
    // A list is only ever replaced by what a later scan saw: a scan that began before one
    // already shown is dropped, and one that began before a change made here (trash, save)
    // scans again. `then` runs on the main thread once the list holds what the disk held when
    // this call was made.
    void reloadInBackground(ListMotion motion = ListMotion::none, std::function<void()> then = {});
    // Background scans asked for and not yet shown or dropped.
    bool isLoading() const { return scansRunning_ > 0; }

    // Creates root()/yyyy-MM-dd/HH.mm.ss (with "-2", "-3"… on a clash) and returns it; the
    // folder counts as being written into until it is registered or released.
    std::filesystem::path newProjectFolder(const QDateTime& date = QDateTime::currentDateTime());
    // newProjectFolder in its two halves, for a folder made off the main thread: the name,
    // chosen here and counted as being written into from now on (a later choice never takes
    // it), then the folder itself, made on any thread; it touches no library.
    std::filesystem::path chooseProjectFolder(const QDateTime& date = QDateTime::currentDateTime());
    static Status makeProjectFolder(const Folder& folder);
    // The recorder gave up on a folder from newProjectFolder: recovery may look at it again.
    void releaseProjectFolder(const Folder& folder);
    bool isBeingWritten(const Folder& folder) const;

    // --- Reel operations --------------------------------------------------------------------
    // What registering a recording hands back, on the main thread: the listed reel, or why not.
    using Registered = std::function<void(Result<Project>)>;
    // Registers a folder holding raw.mov and events.json, then rescans; `done` hears once the
    // list holds the reel. A movie that does not decode fails with notAMovie.
    void registerRecording(const Folder& folder, const QString& name, bool hasCamera, double cameraOffset,
                           bool hasAudio, Registered done = {});
    // Copies the movie into a new reel on the library's threads and registers it; the job
    // tells its progress and its end, and can be cancelled while it copies. The job belongs
    // to the library and goes once it has finished.
    ImportJob* importVideo(const std::filesystem::path& file);
    // What a rename hands back, on the main thread: the renamed reel, none when the name is
    // blank or unchanged, or saveFailed (the list then keeps what is on disk).
    using Renamed = std::function<void(Result<std::optional<Project>>)>;
    // Saves the reel under the trimmed name on the library's threads (the project file is read,
    // written and read back there); the list shows the renamed reel as `done` hears of it. A
    // blank or unchanged name is answered at once.
    void rename(const Project& project, const QString& name, Renamed done = {});
    // The file work of a rename, on any thread: only the name changes in the reel's file; the
    // reel as its file now reads, or why it could not be written. Touches no library.
    static Result<Project> writeName(const Project& project, const std::string& name);
    // A save of a changed reel, in two halves, for a save written off the main thread (the
    // editor's): writeReel() writes the reel's file on any thread and touches no library;
    // takeSaved() then puts the saved reel in the list, on the main thread.
    static Status writeReel(const Project& project);
    // The same, with `bytes` the project's info().encodeFile() already made.
    // `expected`: only while the file still holds what it accepts, checked as it is replaced
    // (Project::saveEncoded); the error then keeps its code (projectChanged, projectBusy).
    static Status writeReel(const Project& project, const std::string& bytes,
                            const Project::Expected& expected = {});
    void takeSaved(const Project& project);
    // A reel in the Trash and where the Trash keeps it, to put it back.
    struct Trashed {
        Project project;
        std::optional<std::filesystem::path> location;
    };
    // Moves the reel folder to the Trash and takes it out of the list (with the window's
    // motion); trashFailed changes nothing.
    Result<Trashed> trash(const Project& project);
    // Puts a trashed reel back where it was and rescans; restoreFailed when the Trash cannot
    // (something else took its place, the Trash gave no location).
    Status restore(const Trashed& trashed);

    // Damaged reels being rebuilt: how many are done of how many asked for; none while no
    // recovery runs. A recovery counts as running until the list shows what it rebuilt.
    struct RecoveryProgress {
        int done = 0;
        int total = 0;
    };
    std::optional<RecoveryProgress> recoveryProgress() const;

    // Before the application ends: imports still copying are cancelled (their folders removed),
    // pictures not started yet dropped, skimming frames under way stopped, and `done` runs on the
    // main thread once the library's other work has run, a registration under way written (a
    // picture still being made is not waited for: see ProcessEnd).
    void finishBeforeQuit(std::function<void()> done);
    // Blocks until the work other than pictures started so far has run. At the very end.
    void waitForWritesBeforeQuit();
    // The threads of the library's work, which the end of the process looks at.
    QThreadPool& threads();
    // Blocks until the background work started so far has finished; its results are then
    // waiting in the event queue. For tools and tests.
    void waitForBackgroundWork();

signals:
    // A reel went to the Trash: whoever shows it as open closes it.
    void reelTrashed(const std::filesystem::path& folder);
    // A scan found reels without a readable project file and rebuilt `count` of them, told
    // once for each kind of loss there were any of.
    void reelsRecovered(int count, lumivid::Library::Recovery kind);
    // A recovery began, rebuilt (or gave up on) one more reel, or ended.
    void recoveryProgressed();

private:
    friend class ImportJob;

    enum class Publication { shown, superseded, stale };
    // How a shown list asks for its missing thumbnails: all at once, or a batch on each of the
    // event loop's next passes, apart from the step that rebuilt the window.
    enum class ThumbnailRequests { now, inBatches };

    // Shows a scan that began at `stamp`, unless a later scan or change of the list came first.
    Publication publish(ScanResult scan, std::uint64_t stamp, ListMotion motion,
                        ThumbnailRequests requests = ThumbnailRequests::inBatches);
    // Prepares the thumbnails the list lacks, from `requestCursor_` on, at most `limit` of them;
    // true when the end of the list was reached.
    bool requestMissingThumbnails(std::size_t limit);
    void requestNextThumbnailBatch();
    // A change of the list made here, without a scan: scans that began before it are stale.
    void noteListChange();
    void recover(std::vector<Folder> folders);
    void recoveryEnded();
    BackgroundQueue& queue() { return *queue_; }

    LibraryServices services_;
    std::unique_ptr<BackgroundQueue> queue_;
    std::unique_ptr<ReelList> reels_;
    std::unique_ptr<ScreenAccessModel> screenAccess_;
    std::unique_ptr<RecorderKey> recorderKey_;
    std::unique_ptr<ReelPictures> pictures_;
    std::set<Folder> beingWritten_;
    std::set<Folder> recovering_;
    // Folders a recovery of this run could not rebuild (raw.mov does not read, or the disk
    // refused the project file), each as the damaged reel the list shows in its place so the
    // user can delete it. Tried again at the next start, as the movie may read by then.
    std::map<Folder, Project> unrebuilt_;
    int recoveriesRunning_ = 0;
    RecoveryProgress recovery_;
    // Scans take a number from this clock when they begin listing, changes of the list made here
    // when they are made; shared with the scans running on the library's threads.
    std::shared_ptr<std::atomic<std::uint64_t>> listClock_ = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::uint64_t shownScan_ = 0;
    std::uint64_t lastChange_ = 0;
    int scansRunning_ = 0;
    std::size_t requestCursor_ = 0;
    bool batchScheduled_ = false;
};

}  // namespace lumivid
