#include "app/editor/editor_pictures.h"

#include <algorithm>
#include <cmath>

#include "app/log/app_log.h"
#include "core/composition/reel_composition.h"
#include "core/composition/still.h"
#include "core/looks/look.h"
#include "core/media/movie_reader.h"

namespace lumivid::EditorPictures {

namespace {

constexpr double kKeySeconds = 0.25;
// A thumbnail needs no exact frame: a frame this close either way saves decoding up to it.
constexpr double kThumbnailToleranceSeconds = 0.1;
// The last frame of a recording may end a little before its stated length.
constexpr double kThumbnailEndMarginSeconds = 0.05;
constexpr int kGridCount = 12;

// The moment the Look previews draw: the preview's own decoded pictures when it shows that
// moment (converted here, on the previews' thread), else decoded from the recording.
Result<SourceFrame> lookFrame(const LookPreviewRequest& request) {
    if (!request.shown) {
        const CameraPicture camera = request.settings.showCamera ? CameraPicture::include : CameraPicture::skip;
        return Still::frame(request.project, request.time, camera, kLookFrameMaxSide,
                            [&request] { return request.stop && request.stop->load(); });
    }
    SourceFrame frame = request.shown->frame();
    if (frame.screen.isNull()) return Error{ErrorDomain::lumivid, "The moment shown has no picture."};
    // Shrunk once as the decoder shrinks for the previews, not by each of the Looks drawn from it.
    const QSize fit = frame.screen.size().scaled(kLookFrameMaxSide, kLookFrameMaxSide, Qt::KeepAspectRatio);
    if (fit.width() < frame.screen.width()) {
        frame.screen = frame.screen.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (!request.settings.showCamera) frame.camera.reset();
    return frame;
}

}  // namespace

int thumbKey(double seconds) {
    if (!std::isfinite(seconds)) return 0;
    return static_cast<int>(std::llround(seconds / kKeySeconds));
}

int shotThumbKey(const Shot& shot) {
    const double t = std::min(std::max(shot.mid(), shot.start + 0.8), shot.end - 0.05);
    return thumbKey(t);
}

std::vector<int> gridKeys(double duration) {
    std::vector<int> keys;
    if (!(duration > 0) || !std::isfinite(duration)) return keys;
    const double step = std::max(duration / kGridCount, 1.0);
    // Counted, not summed: a step added twelve times may land just short of the duration.
    for (int i = 0; i * step < duration - 1e-9; ++i) {
        keys.push_back(thumbKey(i * step + kKeySeconds));
    }
    return keys;
}

std::map<int, QImage> makeThumbnails(const ThumbnailBatch& batch) {
    std::map<int, QImage> made;
    const auto stopped = [&] { return batch.stop && batch.stop->load(); };
    if (batch.keys.empty() || stopped()) return made;

    // The whole recording, untrimmed, says which second of raw.mov shows at each source time,
    // as it does for the stills.
    const auto whole = ReelComposition::build(batch.project, ProjectSettings{}, stopped);
    if (!whole) {
        qCWarning(editorLog).noquote() << "No storyboard thumbnails:"
                                       << QString::fromStdString(whole.error().describe());
        return made;
    }
    // The stop is heard inside a key too: a movie with key frames far apart (an imported one)
    // decodes up to hundreds of frames for one picture. A giant recording's cards show its key
    // frames, so the batch holds one full-size picture rather than a chain of them.
    const MovieReaderOptions options{.maxSide = kThumbnailMaxSide,
                                     .oneThread = true,
                                     .stopped = stopped,
                                     .nearness = Nearness::keyFrameWhenGiant};
    auto reader = MovieReader::open(batch.project.rawURL(), options);
    if (!reader) {
        qCWarning(editorLog).noquote() << "No storyboard thumbnails:"
                                       << QString::fromStdString(reader.error().describe());
        return made;
    }

    std::vector<int> keys = batch.keys;
    // In order, so the reader decodes forward and seeks only across gaps.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    const double last = std::max(batch.duration - kThumbnailEndMarginSeconds, 0.0);
    for (const int key : keys) {
        if (stopped()) break;
        const double t = std::min(std::max(key * kKeySeconds, 0.0), last);
        const double at = whole->shownAt(t).screenSeconds.value_or(whole->screenMovieTimeNear(t));
        auto frame = reader->frameAt(at, kThumbnailToleranceSeconds);
        if (frame && !frame->image.isNull()) made.emplace(key, std::move(frame->image));
    }
    return made;
}

std::map<std::string, QImage> renderLookPreviews(const LookPreviewRequest& request) {
    std::map<std::string, QImage> previews;
    const auto stopped = [&] { return request.stop && request.stop->load(); };
    if (stopped()) return previews;
    const auto frame = lookFrame(request);
    if (!frame) {
        qCWarning(editorLog).noquote() << "No Look previews:" << QString::fromStdString(frame.error().describe());
        return previews;
    }
    const RecordingEvents& events = request.events ? *request.events : RecordingEvents::empty();
    const auto layers = request.layers ? request.layers : std::make_shared<LayerCache>();
    for (const Look& look : Look::all()) {
        if (stopped()) return {};
        const ProjectSettings settings = look.applied(request.settings);
        const std::optional<QImage> wallpaper =
            settings.background == BackgroundKind::wallpaper ? request.wallpaper : std::nullopt;
        auto image = Still::render(*frame, request.project, events, settings, kLookPreviewLongSide, wallpaper,
                                   RenderOptions(FillMode::fit, layers));
        if (image) {
            previews.emplace(look.name, std::move(*image));
        } else {
            qCWarning(editorLog).noquote() << "The Look preview" << QString::fromStdString(look.name)
                                           << "could not be drawn:" << QString::fromStdString(image.error().describe());
        }
    }
    return previews;
}

}  // namespace lumivid::EditorPictures
