#include "app/library_model/library.h"
#include "app/library_model/recorder_key.h"
#include "app/library_model/recording_desk.h"

#include <utility>

#include "app/library_model/library_folders.h"
#include "app/library_model/library_imports.h"
#include "app/library_model/library_scans.h"
#include "app/library_model/reel_list.h"
#include "app/library_model/reel_pictures.h"
#include "app/library_model/reel_recovery.h"
#include "app/library_model/reel_saves.h"
#include "app/library_model/reel_trash.h"
#include "app/library_model/screen_access_model.h"
#include "app/library_model/thumbnail_cache.h"
#include "app/polish/background.h"

namespace lumivid {

Library::Library(LibraryServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      // Leaves a core for the interface and the other helpers' work.
      queue_(std::make_unique<BackgroundQueue>()),
      folders_(std::make_unique<LibraryFolders>()),
      reels_(std::make_unique<ReelList>()),
      screenAccess_(std::make_unique<ScreenAccessModel>(services_.screenAccess)),
      recorderKey_(std::make_unique<RecorderKey>()),
      recordingDesk_(std::make_unique<RecordingDesk>()),
      pictures_(std::make_unique<ReelPictures>(
          *queue_, std::make_shared<ThumbnailCache>(services_.thumbnailCache, services_.thumbnailCacheBytes),
          services_.pictureMemoryBytes)),
      // What it rebuilt shows with the window's motion.
      recovery_(std::make_unique<ReelRecovery>(
          *queue_, *folders_, services_.settings,
          [this](std::function<void()> then) {
              scans_->reloadInBackground(LibraryScans::ListMotion::animated, std::move(then));
          },
          services_.recoveryCopies)),
      scans_(std::make_unique<LibraryScans>(*queue_, *reels_, *pictures_, *recovery_, services_.recoveryCopies)),
      saves_(
          std::make_unique<ReelSaves>(*queue_, *folders_, *scans_, *reels_, services_.settings, services_.writeName)),
      trash_(std::make_unique<ReelTrash>(services_.trash, *queue_, *scans_, *reels_, *pictures_)),
      imports_(std::make_unique<LibraryImports>(*queue_, *folders_, *saves_)) {
    // A reel whose record changed (saved here, or changed on disk and found by a scan) shows
    // differently: its picture is made again, once however many saves come in a row.
    connect(reels_.get(), &ReelList::reelChanged, this, [this](const std::filesystem::path& folder) {
        if (const Project* reel = reels_->find(folder)) {
            pictures_->makeThumbnail(*reel);
        }
    });
}

Library::~Library() {
    // Background work reports through guards; the queue goes first and waits for what runs, so
    // nothing it started outlives the inputs it was handed.
    queue_.reset();
}

void Library::waitForBackgroundWork() { queue_->waitForDone(); }

void Library::waitForWritesBeforeQuit() { queue_->waitForPlainRequests(); }

QThreadPool& Library::threads() { return queue_->pool(); }

void Library::finishBeforeQuit(std::function<void()> done) {
    imports_->cancelAll();
    pictures_->stopDecoding();
    queue_->finish(this, std::move(done));
}

}  // namespace lumivid
