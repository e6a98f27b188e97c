#include <QPointer>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/editor/editor_model.h"
#include "app/polish/with_motion.h"

// The storyboard's thumbnails, the Look previews and the zoom shots' framing.

namespace lumivid {

namespace {

// New Look previews fade in.
constexpr double kLooksFadeSeconds = 0.2;
// A zoom shot's framing is taken this far into it at least (the zoom has settled by then) and
// this far before its end at most.
constexpr double kFramingIntoShotSeconds = 0.75;
constexpr double kFramingBeforeEndSeconds = 0.01;

}  // namespace

// --- Storyboard thumbnails -------------------------------------------------------------------

void EditorModel::requestThumbs() {
    std::set<int> wanted;
    for (const Shot& shot : shots()) wanted.insert(EditorPictures::shotThumbKey(shot));
    // The first time only: pictures over the whole recording while the shots' own arrive.
    if (thumbs_.empty()) {
        for (const int key : EditorPictures::gridKeys(duration_)) wanted.insert(key);
    }
    // A frame of the recording never changes: a key made, waiting or being made is not asked
    // for again.
    for (const int key : wanted) {
        if (thumbs_.contains(key) || thumbsInFlight_.contains(key)) continue;
        if (std::find(thumbQueue_.begin(), thumbQueue_.end(), key) != thumbQueue_.end()) continue;
        thumbQueue_.push_back(key);
    }
    pumpThumbs();
}

void EditorModel::pumpThumbs() {
    if (closed_ || thumbLoading_ || thumbQueue_.empty()) return;
    thumbLoading_ = true;
    std::vector<int> batch = std::exchange(thumbQueue_, {});
    std::sort(batch.begin(), batch.end());
    thumbsInFlight_.insert(batch.begin(), batch.end());
    services_.work->start(
        EditorJob::thumbnails,
        [make = services_.thumbnails,
         request = EditorPictures::ThumbnailBatch{project_, std::move(batch), duration_, stopPictures_},
         guard = QPointer<EditorModel>(this)]() -> EditorWork::Delivery {
            auto made = std::make_shared<std::map<int, QImage>>(make ? make(request) : std::map<int, QImage>{});
            return [guard, made] {
                if (guard) guard->receiveThumbs(std::move(*made));
            };
        });
}

void EditorModel::receiveThumbs(std::map<int, QImage> made) {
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

QImage EditorModel::thumb(double seconds) const {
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

void EditorModel::refreshLooks(double delaySeconds) {
    // Asked for again once the pointer log is read: a preview without the pointer would show
    // a frame the reel never has.
    if (closed_ || !eventsLoaded_) return;
    cancelTimer(lookTimer_);
    const std::uint64_t serial = ++lookSerial_;
    // The moment of the request, not of the render: the previews show where the playhead
    // stood when they were asked for.
    EditorPictures::LookPreviewRequest request{project_, settings(), events_, clock_.time(), wallpaper_, layers_};
    const auto delayMs = std::max<std::int64_t>(0, std::llround(delaySeconds * 1000));
    lookTimer_ = timers().schedule(delayMs, [this, serial, request = std::move(request)] {
        lookTimer_.reset();
        renderLooks(serial, request);
    });
}

void EditorModel::renderLooks(std::uint64_t serial, const EditorPictures::LookPreviewRequest& request) {
    // None while playing: the pause that ends it asks again.
    if (closed_ || serial != lookSerial_ || clock_.isPlaying()) return;
    services_.work->start(EditorJob::lookPreviews,
                          [render = services_.lookPreviews, request, guard = QPointer<EditorModel>(this),
                           serial]() -> EditorWork::Delivery {
                              auto previews = std::make_shared<std::map<std::string, QImage>>(
                                  render ? render(request) : std::map<std::string, QImage>{});
                              return [guard, serial, previews] {
                                  if (guard) guard->receiveLooks(serial, std::move(*previews));
                              };
                          });
}

void EditorModel::receiveLooks(std::uint64_t serial, std::map<std::string, QImage> previews) {
    // A request made since supersedes this one.
    if (closed_ || serial != lookSerial_) return;
    const MotionTransaction fade(Animation::easeOut(kLooksFadeSeconds));
    lookThumbs_ = std::move(previews);
    emit lookThumbsChanged();
}

// --- Framing ---------------------------------------------------------------------------------

std::optional<QRectF> EditorModel::framing(const Shot& shot) {
    if (shot.kind == Shot::Kind::wide || !(shot.scale > 1.01)) return std::nullopt;
    // One renderer for all the cards, kept while the settings stay the same.
    if (!framing_ || framing_->first != settings()) {
        framing_.emplace(settings(),
                         std::make_shared<const FrameRenderer>(settings(), project_.sourceSize(), *events_, std::nullopt,
                                                               RenderOptions(FillMode::fit, layers_)));
    }
    const double t =
        std::min(std::max(shot.mid(), shot.start + kFramingIntoShotSeconds), shot.end - kFramingBeforeEndSeconds);
    const ZoomState zoom = framing_->second->zoom(t);
    const double side = 1.0 / std::max(zoom.scale, 1.0001);
    return QRectF(zoom.center.x() - side / 2, zoom.center.y() - side / 2, side, side);
}

}  // namespace lumivid
