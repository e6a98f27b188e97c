#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSizeF>
#include <QTimer>

#include "app/library_model/picture_cache.h"
#include "app/library_model/thumbnail_cache.h"
#include "core/model/project.h"
#include "core/render/render_options.h"

namespace lumivid {

class BackgroundQueue;

// The reels' pictures: a thumbnail per reel (a still of the developed reel) and the scrub
// frames a card skims through. Pictures in memory stay within a budget (least recently used
// dropped first); thumbnails are kept on disk between runs. Requests for one reel's thumbnail
// are merged while they wait, so a reel saved many times in a row is drawn once more, not once
// a save. Main thread; the work runs on the library's queue.
class ReelPictures : public QObject {
    Q_OBJECT

public:
    using Folder = std::filesystem::path;

    static constexpr int thumbnailLongSide = 720;
    static constexpr int scrubFrameCount = 12;
    static constexpr int scrubFrameMaxSide = 480;
    static constexpr double scrubTolerance = 0.25;
    static double thumbnailTime(double duration) { return ThumbnailCache::thumbnailTime(duration); }
    static std::vector<double> scrubTimes(double duration);

    // The smallest card that shows a thumbnail, as the library's view draws it: its picture box
    // and the reach of the length badge over it.
    struct SmallestCard {
        QSizeF box;
        QRectF badge;
    };
    // How a reel's thumbnail is drawn: its camera bubble clear of the length badge of the
    // smallest card showing it (the picture fills the card's 16:9 box, cropped to it); anywhere
    // without a card.
    static RenderOptions thumbnailOptions(const Project& project, const std::optional<SmallestCard>& card);

    // A full thumbnail filled into `pixels` (aspect kept, cropped to it) at `devicePixelRatio`:
    // what a card of that picture box shows.
    static QImage fitted(const QImage& full, QSize pixels, qreal devicePixelRatio);

    // `disk`: where thumbnails are kept between runs (shared with the queue's threads).
    ReelPictures(BackgroundQueue& queue, std::shared_ptr<ThumbnailCache> disk, std::size_t memoryBytes,
                 QObject* parent = nullptr);
    ~ReelPictures() override;

    // The pictures held in memory, which count as just used; none when not held (never made,
    // or dropped for room: requestThumbnail() brings a thumbnail back).
    std::optional<QImage> thumbnail(const Folder& folder);
    std::optional<std::vector<QImage>> scrubFrames(const Folder& folder);
    bool scrubLoading(const Folder& folder) const;
    // Which request the thumbnail in memory answers (1 for the first); 0 without one.
    std::uint64_t thumbnailGeneration(const Folder& folder) const;
    // Whether the reel's thumbnail was made, or found on disk, in this run.
    bool hasThumbnail(const Folder& folder) const { return made_.contains(folder); }

    // The card the thumbnails made from now on keep the camera bubble clear for. Told by whoever
    // puts the application together, before the first thumbnail is made: the pictures kept on
    // disk do not say which card they were made for.
    void setSmallestCard(SmallestCard card) { smallestCard_ = card; }

    // The size thumbnails are held at in memory, in device pixels (the picture box of the
    // largest card the window shows): a window of thousands of reels holds card-sized pictures,
    // not the 720-pixel stills the disk keeps, and only those its cards ask for. Pictures held at
    // an earlier size leave memory (and are read again from disk when asked for). Until set,
    // every thumbnail made is held, as rendered.
    void setHeldSize(QSize pixels, qreal devicePixelRatio);
    QSize heldSize() const { return heldSize_; }

    // A card shows the reel and its thumbnail is not in memory: read from disk or made, then
    // announced. Does nothing while such a request is on its way, nor for a reel whose picture
    // could not be made (until a scan or a change asks again).
    void requestThumbnail(const Project& project);
    // After a scan: makes sure the reel has a thumbnail, on disk at least; it is read into
    // memory only once a card asks for it. A picture that could not be made is tried again.
    void prepareThumbnail(const Project& project);
    // The reel changed (or its thumbnail is wanted anew): read or made again, then announced;
    // a picture of its earlier look still on its way is never shown.
    void makeThumbnail(const Project& project);
    void loadScrubFrames(const Project& project);
    // The application ends: thumbnails and skimming frames under way stop before the next packet
    // they would decode and are not kept; no skimming frames are asked for any more. A quit waits
    // for the library's work, and one picture of a giant movie can take many seconds.
    void stopDecoding();
    // The reel left the library: its pictures leave memory, and its thumbnail the disk.
    void forget(const Folder& folder);
    // The reel's card went far out of sight: its pictures leave memory, and pictures still on
    // their way for it are not kept, until a card asks again (read from disk, or made anew).
    void release(const Folder& folder);

    const PictureCache& memory() const { return memory_; }
    ThumbnailCache& disk() { return *disk_; }

signals:
    void thumbnailChanged(const std::filesystem::path& folder);
    void scrubFramesChanged(const std::filesystem::path& folder);

private:
    struct Made;

    void submit(const Project& project, bool decode);
    void arrived(const Project& project, std::uint64_t generation, Made made);
    // Announces the next few thumbnails that arrived.
    void announce();

    BackgroundQueue& queue_;
    std::shared_ptr<ThumbnailCache> disk_;
    PictureCache memory_;
    // Each thumbnail request takes the next number. Answers to requests made before the reel's
    // latest change (`currentFrom_`) show a look it no longer has and are dropped.
    std::map<Folder, std::uint64_t> requested_;
    std::map<Folder, std::uint64_t> currentFrom_;
    std::map<Folder, std::uint64_t> shown_;
    // The latest request of each reel still on its way, and whether it reads the picture in.
    std::map<Folder, bool> inFlight_;
    std::set<Folder> made_;
    // Reels whose latest picture could not be made (a movie still being written, a broken one).
    std::set<Folder> failed_;
    // Reels whose card waits for a picture that is only on disk.
    std::set<Folder> wanted_;
    // Thumbnails stored but not yet announced, oldest first: the window hears of a few each
    // pass of the event loop, so a burst of arrivals (a warm disk cache) never lands in one frame.
    std::deque<Folder> unannounced_;
    std::set<Folder> announcing_;
    QTimer announcer_;
    std::set<Folder> scrubLoading_;
    // Shared with the decoding under way; set by stopDecoding().
    std::shared_ptr<std::atomic<bool>> stopped_ = std::make_shared<std::atomic<bool>>(false);
    // Reels whose card let go of their pictures and has not asked again.
    std::set<Folder> released_;
    QSize heldSize_;
    qreal heldRatio_ = 1.0;
    std::optional<SmallestCard> smallestCard_;
};

}  // namespace lumivid
