#include "app/library/library.h"
#include "app/library/recorder_key.h"

#include <utility>

#include "app/library/import_job.h"
#include "app/library/reel_list.h"
#include "app/library/reel_pictures.h"
#include "app/library/screen_access_model.h"
#include "app/library/thumbnail_cache.h"
#include "app/polish/background.h"

namespace lumivid {

Library::Library(LibraryServices services, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      // Leaves a core for the interface and the other helpers' work.
      queue_(std::make_unique<BackgroundQueue>()),
      reels_(std::make_unique<ReelList>()),
      screenAccess_(std::make_unique<ScreenAccessModel>(services_.screenAccess)),
      recorderKey_(std::make_unique<RecorderKey>()),
      pictures_(std::make_unique<ReelPictures>(
          *queue_, std::make_shared<ThumbnailCache>(services_.thumbnailCache, services_.thumbnailCacheBytes),
          services_.pictureMemoryBytes)) {
    // A reel whose record changed (saved here, or changed on disk and found by a scan) shows
    // differently: its picture is made again, once however many saves come in a row.
    connect(reels_.get(), &ReelList::reelChanged, this, [this](const Folder& folder) {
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
    for (ImportJob* job : findChildren<ImportJob*>(Qt::FindDirectChildrenOnly)) {
        job->cancel();
    }
    pictures_->stopDecoding();
    queue_->finish(this, std::move(done));
}

}  // namespace lumivid
