/*
 * Holds and fills the library's per-folder pictures: one thumbnail per reel and a row of scrub
 * frames. makeThumbnail numbers each request and loads the picture from the cache or renders it on
 * the shared pool. Back on the owner it keeps only the newest result and queues the folder for
 * announcement. announceThumbnails emits a few of those changes per pass and stops the announcer
 * once the queue is empty. loadScrubFrames grabs frames at scrubTimes, once per folder, and the
 * accessors copy out what is stored, or nullopt before anything arrived.
 */
#include "app/library/library_pictures.h"

#include <algorithm>
#include <thread>

#include <QElapsedTimer>

#include "app/library/background.h"
#include "app/library/scrub_frames.h"
#include "app/library/thumbnail_cache.h"
#include "core/composition/still.h"
#include "platform/desktop_picture.h"

namespace lumivid {

std::optional<QImage> Library::thumbnail(const Folder& folder) const {
    const auto it = pictures_->thumbnails.find(folder);
    return it == pictures_->thumbnails.end() ? std::nullopt : std::optional<QImage>(it->second);
}

std::optional<std::vector<QImage>> Library::scrubFrames(const Folder& folder) const {
    const auto it = pictures_->scrubFrames.find(folder);
    return it == pictures_->scrubFrames.end() ? std::nullopt : std::optional<std::vector<QImage>>(it->second);
}

bool Library::scrubLoading(const Folder& folder) const { return pictures_->scrubLoading.contains(folder); }

// Picks 35% of the way in, at least half a second, never past the end: 10 s gives 3.5 s, 1 s gives
// 0.5 s, 0.3 s gives 0.3 s.
double Library::thumbnailTime(double duration) { return std::min(duration, std::max(0.35 * duration, 0.5)); }

std::vector<double> Library::scrubTimes(double duration) {
    std::vector<double> times;
    times.reserve(scrubFrameCount);
    for (int i = 0; i < scrubFrameCount; ++i) {
        // Takes the middle of each of scrubFrameCount equal slices: four frames over 8 s would sit
        // at 1, 3, 5 and 7 s.
        times.push_back((i + 0.5) * duration / scrubFrameCount);
    }
    return times;
}

std::uint64_t Library::thumbnailGeneration(const Folder& folder) const {
    const auto it = pictures_->shown.find(folder);
    // Zero means no render has been shown yet; real generations start at 1.
    return it == pictures_->shown.end() ? 0 : it->second;
}

void Library::waitForBackgroundWork() { pictures_->pool.waitForDone(); }

void Library::makeThumbnail(const Project& project) {
    // The map entry starts at zero, so a folder's first request is generation 1; rendering counts
    // the requests still running.
    const std::uint64_t generation = ++pictures_->requested[project.folder()];
    ++pictures_->rendering[project.folder()];
    runInBackground(
        pictures_->pool, this, BackgroundPriority::utility,
        [project, cache = ThumbnailCache(services_.thumbnailCache)]() -> std::optional<QImage> {
            if (auto cached = cache.load(project)) {
                return cached;
            }
            auto image = Still::render(project, thumbnailTime(project.info().duration), thumbnailLongSide, std::nullopt,
                                       FillMode::fit, currentDesktopPicture);
            if (!image) {
                return std::nullopt;
            }
            cache.store(project, *image);
            return std::move(*image);
        },
        [this, folder = project.folder(), generation](std::optional<QImage> image) {
            // Counted down even when the render failed, so the folder can be asked for again.
            if (--pictures_->rendering[folder] <= 0) {
                pictures_->rendering.erase(folder);
            }
            if (!image) {
                return;
            }
            // Renders may finish out of order; only a newer one may replace what is shown.
            std::uint64_t& shown = pictures_->shown[folder];
            // An older or equal result is dropped only while a picture is stored; with none
            // stored, any result is taken.
            if (generation <= shown && pictures_->thumbnails.contains(folder)) {
                return;
            }
            shown = generation;
            pictures_->thumbnails[folder] = std::move(*image);
            // The set keeps a folder queued at most once; a newer picture stored before the
            // announcement goes out with that same announcement.
            if (pictures_->announcing.insert(folder).second) {
                pictures_->unannounced.push_back(folder);
            }
            if (!pictures_->announcer.isActive()) {
                pictures_->announcer.start();
            }
        });
}

void Library::announceThumbnails() {
    // A card that takes a new picture repaints and has it scaled; a handful of those fit in a
    // frame beside the rest of its work.
    constexpr int kPerPass = 4;
    constexpr qint64 kBudgetNs = 3'000'000;
    QElapsedTimer spent;
    spent.start();
    // Stops after four folders or 3 ms; the budget is checked before each emit, so at least one
    // goes out per pass.
    for (int n = 0; n < kPerPass && !pictures_->unannounced.empty() && spent.nsecsElapsed() < kBudgetNs; ++n) {
        const Folder folder = std::move(pictures_->unannounced.front());
        pictures_->unannounced.pop_front();
        pictures_->announcing.erase(folder);
        emit thumbnailChanged(key(folder));
    }
    if (pictures_->unannounced.empty()) {
        pictures_->announcer.stop();
    }
}

void Library::loadScrubFrames(const Project& project) {
    const Folder& folder = project.folder();
    // Frames already held or still being fetched are not asked for twice.
    if (pictures_->scrubFrames.contains(folder) || pictures_->scrubLoading.contains(folder)) {
        return;
    }
    pictures_->scrubLoading.insert(folder);
    runInBackground(
        pictures_->pool, this, BackgroundPriority::userInitiated,
        [movie = project.rawURL(), duration = project.info().duration] {
            std::vector<QImage> images;
            for (ScrubFrame& frame : grabScrubFrames(movie, scrubTimes(duration), scrubFrameMaxSide, scrubTolerance)) {
                images.push_back(std::move(frame.image));
            }
            return images;
        },
        [this, folder](std::vector<QImage> images) {
            pictures_->scrubFrames[folder] = std::move(images);
            emit scrubFramesChanged(key(folder));
        });
}

}  // namespace lumivid
