#include "app/editor/editor_picture_set.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/media/movie_limits.h"

namespace lumivid {

namespace {

// When the Look previews follow the playhead.
constexpr double kLooksAfterPauseSeconds = 0.3;
constexpr double kLooksAfterSeekSeconds = 0.35;
// The paused preview's frame stands on the player's frame grid, a frame or so of source time
// from the playhead (more under a speed-up); a moment further away is another one.
constexpr double kShownMomentSlackSeconds = 0.1;
// The longest a giant recording's Look previews wait for the preview's first picture (which can
// take twenty seconds of decoding from a key frame) before they decode their own.
constexpr std::int64_t kLooksWaitForPreviewMs = 30'000;
// A zoom shot's framing is taken this far into it at least (the zoom has settled by then) and
// this far before its end at most.
constexpr double kFramingIntoShotSeconds = 0.75;
constexpr double kFramingBeforeEndSeconds = 0.01;
// The most shot thumbnails a reel asks for, 400 pixels wide each (about 90 MB at 16:9). A reel
// of more shots than that (a project file made by a script can hold tens of thousands) has its
// keys gathered on an even grid, and each card shows the nearest picture.
constexpr std::size_t kMostShotThumbs = 256;

std::set<int> gatheredThumbKeys(const std::set<int>& keys) {
    if (keys.size() <= kMostShotThumbs) return keys;
    const long long span = static_cast<long long>(*keys.rbegin()) - *keys.begin() + 1;
    const long long step =
        (span + static_cast<long long>(kMostShotThumbs) - 1) / static_cast<long long>(kMostShotThumbs);
    std::set<int> result;
    for (const int key : keys) result.insert(static_cast<int>(std::llround(static_cast<double>(key) / step) * step));
    return result;
}

}  // namespace

EditorPictureSet::EditorPictureSet(const Project& project, const ReelEdit& edit, const PreviewSession& session,
                           const EditorServices& services, QObject* parent)
    : QObject(parent), project_(project), edit_(edit), session_(session), services_(services) {
    // Whenever playback stops, the previews follow the playhead; the reel opens paused, which
    // counts as a stop, and the pointer log read at the open counts as one too.
    connect(&session_.clock(), &PlaybackClock::isPlayingChanged, this, [this](bool playing) {
        if (!playing) refreshLooks(kLooksAfterPauseSeconds);
    });
    connect(&session_, &PreviewSession::eventsChanged, this, [this] { refreshLooks(kLooksAfterPauseSeconds); });
    connect(&session_, &PreviewSession::sought, this, [this] { refreshLooks(kLooksAfterSeekSeconds); });
    connect(&session_, &PreviewSession::frameReady, this, [this] { renderLooksWaiting(); });
    connect(&session_, &PreviewSession::loadErrorChanged, this, [this] { renderLooksWaiting(); });
    followShots();
    refreshLooks(kLooksAfterPauseSeconds);
}

EditorPictureSet::~EditorPictureSet() { close(); }

void EditorPictureSet::close() {
    if (closed_) return;
    closed_ = true;
    if (lookTimer_) timers().cancel(*lookTimer_);
    lookTimer_.reset();
    looksWaiting_.reset();
    if (looksWaitTimer_) timers().cancel(*looksWaitTimer_);
    looksWaitTimer_.reset();
    ++lookSerial_;
    // The thumbnails stop at their next key.
    stopPictures_->store(true);
}

// --- Storyboard thumbnails -------------------------------------------------------------------

void EditorPictureSet::followShots() {
    std::set<int> shotKeys;
    for (const Shot& shot : edit_.shots()) shotKeys.insert(EditorPictures::shotThumbKey(shot));
    std::set<int> wanted = gatheredThumbKeys(shotKeys);
    // The first time only: pictures over the whole recording while the shots' own arrive.
    if (thumbs_.empty()) {
        for (const int key : EditorPictures::gridKeys(edit_.duration())) wanted.insert(key);
    }
    // A frame of the recording never changes: a key made, waiting or being made is not asked
    // for again.
    std::set<int> queued(thumbQueue_.begin(), thumbQueue_.end());
    for (const int key : wanted) {
        if (thumbs_.contains(key) || thumbsInFlight_.contains(key) || !queued.insert(key).second) continue;
        thumbQueue_.push_back(key);
    }
    pumpThumbs();
}

void EditorPictureSet::pumpThumbs() {
    if (closed_ || thumbLoading_ || thumbQueue_.empty()) return;
    thumbLoading_ = true;
    std::vector<int> batch = std::exchange(thumbQueue_, {});
    std::sort(batch.begin(), batch.end());
    thumbsInFlight_.insert(batch.begin(), batch.end());
    services_.work->start(
        EditorJob::thumbnails,
        [make = services_.thumbnails,
         request = EditorPictures::ThumbnailBatch{project_, std::move(batch), edit_.duration(), stopPictures_},
         guard = QPointer<EditorPictureSet>(this)]() -> EditorWork::Delivery {
            auto made = std::make_shared<std::map<int, QImage>>(make ? make(request) : std::map<int, QImage>{});
            return [guard, made] {
                if (guard) guard->receiveThumbs(std::move(*made));
            };
        });
}

void EditorPictureSet::receiveThumbs(std::map<int, QImage> made) {
    if (closed_) return;
    bool added = false;
    for (auto& [key, image] : made) {
        if (image.isNull()) continue;
        added = thumbs_.emplace(key, std::move(image)).second || added;
    }
    thumbsInFlight_.clear();
    thumbLoading_ = false;
    if (added) emit thumbsChanged();
    pumpThumbs();
}

QImage EditorPictureSet::thumb(double seconds) const {
    if (thumbs_.empty()) return {};
    const int key = EditorPictures::thumbKey(seconds);
    const auto after = thumbs_.lower_bound(key);
    if (after != thumbs_.end() && after->first == key) return after->second;
    if (after == thumbs_.begin()) return after->second;
    const auto before = std::prev(after);
    if (after == thumbs_.end()) return before->second;
    // Of two keys equally near, the earlier one.
    return key - before->first <= after->first - key ? before->second : after->second;
}

// --- Look previews ---------------------------------------------------------------------------

void EditorPictureSet::refreshLooks(double delaySeconds) {
    // Not before the pointer log is read: a preview without the pointer would show a frame the
    // reel never has. Not while playing either.
    if (closed_ || !session_.eventsLoaded() || session_.clock().isPlaying()) return;
    if (lookTimer_) timers().cancel(*lookTimer_);
    lookTimer_.reset();
    const std::uint64_t serial = ++lookSerial_;
    // The moment of the request, not of the render: the previews show where the playhead
    // stood when they were asked for.
    EditorPictures::LookPreviewRequest request{project_,
                                               edit_.settings(),
                                               session_.sharedEvents(),
                                               session_.clock().time(),
                                               session_.wallpaper(),
                                               session_.layers(),
                                               stopPictures_};
    const auto delayMs = std::max<std::int64_t>(0, std::llround(delaySeconds * 1000));
    lookTimer_ = timers().schedule(delayMs, [this, serial, request = std::move(request)] {
        lookTimer_.reset();
        renderLooks(serial, request);
    });
}

void EditorPictureSet::renderLooks(std::uint64_t serial, const EditorPictures::LookPreviewRequest& request,
                                   bool waited) {
    looksWaiting_.reset();
    if (looksWaitTimer_) timers().cancel(*looksWaitTimer_);
    looksWaitTimer_.reset();
    // Played since the request: the pause that ends it asks again.
    if (closed_ || serial != lookSerial_ || session_.clock().isPlaying()) return;
    // The preview has decoded this moment already, most often: its pictures are drawn from
    // instead of opening the recording and decoding from a key frame again.
    EditorPictures::LookPreviewRequest withShown = request;
    if (auto shown = session_.shownSource();
        shown && std::abs(shown->sourceSeconds() - request.time) <= kShownMomentSlackSeconds) {
        withShown.shown = std::move(shown);
    }
    // Not yet, with a giant recording whose preview shows nothing yet: paused at this moment,
    // it is decoding its first picture. Its next frame ends the wait, whatever it shows (a
    // moment it does not show is decoded here after all), and so does a preview that cannot
    // open, or one that shows nothing for a long while.
    const ProjectInfo& info = project_.info();
    if (!withShown.shown && !waited && !session_.loadError() && !session_.shownSource() &&
        isGiantMovie(static_cast<int>(info.width), static_cast<int>(info.height))) {
        looksWaiting_.emplace(serial, request);
        looksWaitTimer_ = timers().schedule(kLooksWaitForPreviewMs, [this] {
            looksWaitTimer_.reset();
            renderLooksWaiting();
        });
        return;
    }
    services_.work->start(EditorJob::lookPreviews,
                          [render = services_.lookPreviews, request = std::move(withShown),
                           guard = QPointer<EditorPictureSet>(this), serial]() -> EditorWork::Delivery {
                              auto previews = std::make_shared<std::map<std::string, QImage>>(
                                  render ? render(request) : std::map<std::string, QImage>{});
                              return [guard, serial, previews] {
                                  if (guard) guard->receiveLooks(serial, std::move(*previews));
                              };
                          });
}

void EditorPictureSet::renderLooksWaiting() {
    if (!looksWaiting_) return;
    auto [serial, request] = std::move(*looksWaiting_);
    renderLooks(serial, request, /*waited=*/true);
}

void EditorPictureSet::receiveLooks(std::uint64_t serial, std::map<std::string, QImage> previews) {
    if (closed_ || serial != lookSerial_) return;
    lookThumbs_ = std::move(previews);
    emit lookThumbsChanged();
}

// --- Framing ---------------------------------------------------------------------------------

std::optional<QRectF> EditorPictureSet::framing(const Shot& shot) const {
    if (shot.kind == Shot::Kind::wide || !(shot.scale > 1.01)) return std::nullopt;
    // The preview's own renderer: one per look, shared by every card. The cards frame again
    // when a new one is in (rendererChanged).
    const std::shared_ptr<const FrameRenderer>& renderer = session_.renderer();
    if (!renderer) return std::nullopt;
    const double t =
        std::min(std::max(shot.mid(), shot.start + kFramingIntoShotSeconds), shot.end - kFramingBeforeEndSeconds);
    const ZoomState zoom = renderer->zoom(t);
    const double side = 1.0 / std::max(zoom.scale, 1.0001);
    return QRectF(zoom.center.x() - side / 2, zoom.center.y() - side / 2, side, side);
}

}  // namespace lumivid
