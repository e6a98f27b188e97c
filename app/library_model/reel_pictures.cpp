#include "app/library_model/reel_pictures.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QElapsedTimer>

#include "app/library_model/reel_list.h"
#include "app/library_model/scrub_frames.h"
#include "app/library_model/thumbnail_cache.h"
#include "app/polish/background.h"
#include "core/composition/still.h"
#include "core/render/frame_renderer.h"
#include "platform/desktop/desktop_picture.h"

namespace lumivid {

// What a thumbnail request found: the picture (read from disk or made) at the size held in
// memory, or only that one is on disk. `toKeep`: the full picture, made for a card that waits
// for it and still to be kept on disk.
struct ReelPictures::Made {
    std::optional<QImage> image;
    bool onDisk = false;
    std::optional<QImage> toKeep;
};

QImage ReelPictures::fitted(const QImage& full, QSize pixels, qreal devicePixelRatio) {
    if (full.isNull() || pixels.isEmpty()) {
        return full;
    }
    const QImage scaled = full.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage cropped = scaled
                         .copy(QRect((scaled.width() - pixels.width()) / 2, (scaled.height() - pixels.height()) / 2,
                                     pixels.width(), pixels.height()))
                         .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    cropped.setDevicePixelRatio(devicePixelRatio);
    return cropped;
}

RenderOptions ReelPictures::thumbnailOptions(const Project& project, const std::optional<SmallestCard>& card) {
    RenderOptions options(FillMode::fit);
    const QSize canvas = FrameRenderer::outputSize(project.info().settings.aspect, project.sourceSize(),
                                                   LongSide{static_cast<double>(thumbnailLongSide)});
    if (canvas.isEmpty() || !card || card->box.isEmpty()) {
        return options;
    }
    const QSizeF box = card->box;
    const QRectF badge = card->badge;
    // The part of the canvas the box shows: all of it across and a middle band, or the reverse.
    const double canvasAspect = double(canvas.width()) / canvas.height();
    const double boxAspect = box.width() / box.height();
    const double shownX = canvasAspect > boxAspect ? boxAspect / canvasAspect : 1.0;
    const double shownY = canvasAspect > boxAspect ? 1.0 : canvasAspect / boxAspect;
    const auto onCanvas = [&](QPointF inBox) {
        return QPointF(0.5 + (inBox.x() / box.width() - 0.5) * shownX,
                       0.5 + (inBox.y() / box.height() - 0.5) * shownY);
    };
    options.cameraClear = QRectF(onCanvas(badge.topLeft()), onCanvas(badge.bottomRight()));
    return options;
}

std::vector<double> ReelPictures::scrubTimes(double duration) {
    std::vector<double> times;
    times.reserve(scrubFrameCount);
    for (int i = 0; i < scrubFrameCount; ++i) {
        times.push_back((i + 0.5) * duration / scrubFrameCount);
    }
    return times;
}

ReelPictures::ReelPictures(BackgroundQueue& queue, std::shared_ptr<ThumbnailCache> disk, std::size_t memoryBytes,
                           QObject* parent)
    : QObject(parent), queue_(queue), disk_(std::move(disk)), memory_(memoryBytes) {
    // Zero interval: one turn per pass of the event loop, between the window's frames.
    announcer_.setInterval(0);
    connect(&announcer_, &QTimer::timeout, this, &ReelPictures::announce);
}

ReelPictures::~ReelPictures() = default;

std::optional<QImage> ReelPictures::thumbnail(const Folder& folder) {
    auto held = memory_.use(folder, PictureCache::Kind::thumbnail);
    if (!held || held->empty()) {
        return std::nullopt;
    }
    return std::move(held->front());
}

std::optional<std::vector<QImage>> ReelPictures::scrubFrames(const Folder& folder) {
    return memory_.use(folder, PictureCache::Kind::scrubFrames);
}

bool ReelPictures::scrubLoading(const Folder& folder) const { return scrubLoading_.contains(folder); }

std::uint64_t ReelPictures::thumbnailGeneration(const Folder& folder) const {
    const auto it = shown_.find(folder);
    return it == shown_.end() ? 0 : it->second;
}

void ReelPictures::setHeldSize(QSize pixels, qreal devicePixelRatio) {
    if (pixels == heldSize_ && devicePixelRatio == heldRatio_) {
        return;
    }
    // Pictures held before a window said its size are let go as their cards leave the screen;
    // pictures of another size would only be scaled again by every card.
    if (!heldSize_.isEmpty()) {
        memory_.removeAll(PictureCache::Kind::thumbnail);
    }
    heldSize_ = pixels;
    heldRatio_ = devicePixelRatio;
}

void ReelPictures::release(const Folder& folder) {
    memory_.remove(folder);
    wanted_.erase(folder);
    released_.insert(folder);
}

void ReelPictures::requestThumbnail(const Project& project) {
    const Folder& folder = project.folder();
    released_.erase(folder);
    if (memory_.contains(folder, PictureCache::Kind::thumbnail) || failed_.contains(folder)) {
        return;
    }
    wanted_.insert(folder);
    // A request that reads the picture in answers; one that only makes sure of the disk is
    // replaced while it waits, and followed when it already runs.
    const auto inFlight = inFlight_.find(folder);
    if (inFlight == inFlight_.end() || !inFlight->second) {
        submit(project, true);
    }
}

void ReelPictures::prepareThumbnail(const Project& project) {
    const Folder& folder = project.folder();
    failed_.erase(folder);
    if (made_.contains(folder) || inFlight_.contains(folder)) {
        return;
    }
    submit(project, wanted_.contains(folder));
}

void ReelPictures::makeThumbnail(const Project& project) {
    failed_.erase(project.folder());
    submit(project, true);
    currentFrom_[project.folder()] = requested_[project.folder()];
}

void ReelPictures::submit(const Project& project, bool decode) {
    const Folder& folder = project.folder();
    const std::uint64_t generation = ++requested_[folder];
    inFlight_[folder] = decode;
    // Pictures a card waits for go before the ones that only fill the disk cache.
    queue_.runLatest(
        "thumbnail:" + folder.string(), this, decode ? BackgroundPriority::userInitiated : BackgroundPriority::utility,
        [project, decode, disk = disk_, held = heldSize_, ratio = heldRatio_,
         options = thumbnailOptions(project, smallestCard_), stop = stopped_]() -> Made {
            if (decode) {
                if (auto cached = disk->load(project)) {
                    return {fitted(*cached, held, ratio), true, std::nullopt};
                }
            } else if (disk->contains(project)) {
                return {std::nullopt, true, std::nullopt};
            }
            // The application's end stops the decoding between packets: one picture of a giant
            // movie with key frames far apart is seconds of decoding.
            auto image = Still::render(project, thumbnailTime(project.info().duration), thumbnailLongSide, std::nullopt,
                                       options, currentDesktopPicture, [&stop] { return stop->load(); });
            if (!image) {
                return {};
            }
            if (!decode) {
                // Nobody waits for it: kept on disk now, where a card asking later finds it. Held
                // in memory as well only while no window has said what it shows: a window holds
                // the pictures of its cards alone.
                disk->store(project, *image);
                return {held.isEmpty() ? std::optional<QImage>(std::move(*image)) : std::nullopt, true, std::nullopt};
            }
            // A card waits: it is kept on disk afterwards (see arrived).
            return {fitted(*image, held, ratio), false, std::move(*image)};
        },
        [this, project, generation](Made made) { arrived(project, generation, std::move(made)); });
}

void ReelPictures::arrived(const Project& project, std::uint64_t generation, Made made) {
    const Folder& folder = project.folder();
    const bool latest = generation == requested_[folder];
    if (latest) {
        inFlight_.erase(folder);
    }
    if (generation < currentFrom_[folder]) {
        // Made before a save that came meanwhile: the newer request's answer is the one.
        return;
    }
    if (made.image) {
        if (generation < shown_[folder]) {
            return;
        }
        made_.insert(folder);
        shown_[folder] = generation;
        if (made.toKeep) {
            // Stored one after the other per reel, so an older look never replaces a newer one.
            // Each waiting store holds a full-size still: they go before the next pictures,
            // or a long scroll would queue one for every reel in the library.
            queue_.runLatest(
                "keep:" + folder.string(), this, BackgroundPriority::release,
                [disk = disk_, project, image = std::move(*made.toKeep)] {
                    disk->store(project, image);
                    return true;
                },
                [](bool) {});
        }
        if (released_.contains(folder)) {
            // Its card went out of sight meanwhile: asked for again, it is read from disk.
            return;
        }
        if (!heldSize_.isEmpty() &&
            (made.image->size() != heldSize_ || made.image->devicePixelRatio() != heldRatio_)) {
            // The window's cards changed size while it was on its way: read again at the new one.
            if (latest && wanted_.contains(folder)) {
                submit(project, true);
            }
            return;
        }
        wanted_.erase(folder);
        memory_.put(folder, PictureCache::Kind::thumbnail, {std::move(*made.image)});
        if (announcing_.insert(folder).second) {
            unannounced_.push_back(folder);
        }
        if (!announcer_.isActive()) {
            announcer_.start();
        }
        return;
    }
    if (made.onDisk) {
        made_.insert(folder);
        if (latest && wanted_.contains(folder)) {
            submit(project, true);
        }
        return;
    }
    if (latest) {
        // It failed: the next scan asks again (a recording still being written looks so).
        failed_.insert(folder);
    }
}

void ReelPictures::announce() {
    // A card that takes a new picture repaints and has it scaled; a handful of those fit in a
    // frame beside the rest of its work.
    constexpr int kPerPass = 4;
    constexpr qint64 kBudgetNs = 3'000'000;
    QElapsedTimer spent;
    spent.start();
    for (int n = 0; n < kPerPass && !unannounced_.empty() && spent.nsecsElapsed() < kBudgetNs; ++n) {
        const Folder folder = std::move(unannounced_.front());
        unannounced_.pop_front();
        announcing_.erase(folder);
        emit thumbnailChanged(folder);
    }
    if (unannounced_.empty()) {
        announcer_.stop();
    }
}

void ReelPictures::loadScrubFrames(const Project& project) {
    const Folder& folder = project.folder();
    if (memory_.contains(folder, PictureCache::Kind::scrubFrames) || scrubLoading_.contains(folder) ||
        stopped_->load()) {
        return;
    }
    scrubLoading_.insert(folder);
    queue_.runLatest(
        "frames:" + folder.string(), this, BackgroundPriority::userInitiated,
        [movie = project.rawURL(), duration = project.info().duration, stop = stopped_] {
            std::vector<QImage> images;
            for (ScrubFrame& frame : grabScrubFrames(movie, scrubTimes(duration), scrubFrameMaxSide, scrubTolerance,
                                                     [&stop] { return stop->load(); })) {
                images.push_back(std::move(frame.image));
            }
            return images;
        },
        [this, folder](std::vector<QImage> images) {
            scrubLoading_.erase(folder);
            // A stopped run brings only the frames before the stop: a card would skim a part.
            if (released_.contains(folder) || stopped_->load()) {
                return;
            }
            memory_.put(folder, PictureCache::Kind::scrubFrames, std::move(images));
            emit scrubFramesChanged(folder);
        });
}

void ReelPictures::stopDecoding() { stopped_->store(true); }

void ReelPictures::forget(const Folder& folder) {
    memory_.remove(folder);
    wanted_.erase(folder);
    // At once rather than on the queue: the application may end right after a deletion.
    if (disk_) disk_->remove(folder);
}

}  // namespace lumivid
