#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>

#include "core/model/project.h"
#include "core/model/recovery_copies.h"

namespace lumivid {

class BackgroundQueue;
class ReelList;
class ReelPictures;
class ReelRecovery;

// The library's scans of its folder and the list they show: a list is only ever replaced by what
// a later scan saw, and a scan that began before a change of the list made here (trash, save) is
// done again. A shown list asks for the thumbnails it lacks and hands the damaged reels it found
// to the recovery. Main thread; the scans run on the library's threads.
class LibraryScans : public QObject {
    Q_OBJECT

public:
    using Folder = std::filesystem::path;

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

    // `copies`: where the scans look for recovery copies (none: they look for none).
    LibraryScans(BackgroundQueue& queue, ReelList& reels, ReelPictures& pictures, ReelRecovery& recovery,
                 std::optional<RecoveryCopies> copies, QObject* parent = nullptr);
    ~LibraryScans() override;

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

    // Runs `write` on the library's threads and scans the library there right after it, so the
    // list shows what it wrote before anybody hears of it. `written` runs on the main thread
    // before the list is shown, and hands back what to run once it holds what was written.
    using Written = std::function<std::function<void()>()>;
    void scanAfter(std::function<void()> write, Written written);
    // A change of the list made here, without a scan: scans that began before it are stale.
    void noteListChange();

private:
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

    BackgroundQueue& queue_;
    ReelList& reels_;
    ReelPictures& pictures_;
    ReelRecovery& recovery_;
    std::optional<RecoveryCopies> copies_;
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
