#include "core/composition/still.h"

#include <algorithm>

#include "core/composition/reel_composition.h"
#include "core/media/movie_reader.h"

namespace lumivid {

namespace {

// The last frame of a movie may end a little before its stated length; stills keep clear of it.
constexpr double kEndMarginSeconds = 0.02;
constexpr int kCameraMaxSide = 640;
constexpr int kSingleStillMaxSide = 1920;
// The drawn pointer is a spring that follows the logged path; after this long it has caught up
// with the path to well under a pixel, so earlier rows change nothing in a still.
constexpr double kPointerSettleSeconds = 8.0;
// A click's ripple and press show for well under this long after it.
constexpr double kClickShownSeconds = 1.0;
// A zoom takes part a little outside its range (its hand-over to a touching one).
constexpr double kZoomReachSeconds = 0.1;

}  // namespace

EventsWindow Still::eventsShownAt(double t, const ProjectSettings& settings) {
    EventsWindow window;
    window.cursor.push_back({t - kPointerSettleSeconds, t});
    window.clicks.push_back({t - kClickShownSeconds, t});
    for (const ZoomSegment& zoom : settings.zooms) {
        if (!(zoom.start - kZoomReachSeconds <= t && t <= zoom.end + kZoomReachSeconds)) continue;
        window.clicks.push_back({zoom.start, zoom.end});
        const double middle = (zoom.start + zoom.end) / 2;
        window.cursor.push_back({middle - kPointerSettleSeconds, middle});
    }
    return window;
}

Result<SourceFrame> Still::frame(const Project& project, double at, CameraPicture camera, int maxSide,
                                 const std::function<bool()>& stopped) {
    const double duration = project.info().duration;
    const double t = std::min(std::max(at, 0.0), std::max(duration - kEndMarginSeconds, 0.0));

    // The whole recording, untrimmed: its output times are source times, so the still shows
    // what a composition shows at that moment.
    const auto whole = ReelComposition::build(project, ProjectSettings{}, stopped);
    if (!whole) return whole.error();
    const ShownFrame shown = whole->shownAt(t);
    SourceFrame result;
    result.time = t;
    {
        // A still stands for its moment: a giant recording gives its key frame there (see
        // Nearness). The reader ends before the camera's opens, so that the two never wait for
        // each other's turn at the giant movies' gate.
        auto screen = MovieReader::open(project.rawURL(), MovieReaderOptions{.maxSide = std::max(maxSide, 0),
                                                                             .oneThread = true,
                                                                             .stopped = stopped,
                                                                             .nearness = Nearness::keyFrameWhenGiant});
        if (!screen) return screen.error();
        // Where the screen track holds no picture a still shows its nearest one rather than none.
        auto picture = screen->frameAt(shown.screenSeconds.value_or(whole->screenMovieTimeNear(t)));
        if (!picture) return picture.error();
        result.screen = std::move(picture->image);
    }
    if (camera == CameraPicture::include && whole->hasCamera()) {
        auto reader = MovieReader::open(*whole->cameraURL, MovieReaderOptions{.maxSide = kCameraMaxSide,
                                                                              .oneThread = true,
                                                                              .stopped = stopped,
                                                                              .nearness = Nearness::keyFrameWhenGiant});
        if (reader) {
            // Likewise the camera: before it began, its first picture.
            auto cam = reader->frameAt(shown.cameraSeconds.value_or(std::max(t - whole->cameraOffset, 0.0)));
            if (cam) result.camera = std::move(cam->image);
        }
    }
    // A camera picture stopped on its way is missing, not absent: no still is made without it.
    if (stopped && stopped()) return Error{ErrorDomain::cancelled, "Stopped before the still was decoded."};
    return result;
}

Result<QImage> Still::render(const SourceFrame& frame, const Project& project, const RecordingEvents& events,
                             const ProjectSettings& settings, int longSide, std::optional<QImage> wallpaper,
                             RenderOptions options) {
    // The recording's own size, not the decoded picture's, which may have been shrunk.
    const QSizeF source = project.sourceSize();
    const FrameRenderer renderer(settings, source, events, std::move(wallpaper), std::move(options));
    const QSize canvas = FrameRenderer::outputSize(settings.aspect, source, LongSide{static_cast<double>(longSide)});
    const Error undrawable{ErrorDomain::lumivid, "The still could not be drawn."};
    if (canvas.isEmpty()) return Error(undrawable).because("the canvas has no size");
    if (frame.screen.isNull()) return Error(undrawable).because("there is no picture of the recording");
    const QImage* camera = settings.showCamera && frame.camera ? &*frame.camera : nullptr;
    QImage out = renderer.render(frame.screen, camera, frame.time, canvas);
    if (out.isNull()) return Error(undrawable).because("no memory for the canvas");
    return out;
}

Result<QImage> Still::render(const Project& project, double at, int longSide,
                             const std::optional<ProjectSettings>& settings, RenderOptions options,
                             const WallpaperProvider& wallpaper, const std::function<bool()>& stopped) {
    const ProjectSettings& chosen = settings ? *settings : project.info().settings;
    auto decoded = frame(project, at, chosen.showCamera ? CameraPicture::include : CameraPicture::skip,
                         kSingleStillMaxSide, stopped);
    if (!decoded) return decoded.error();
    std::optional<QImage> desktop;
    if (chosen.background == BackgroundKind::wallpaper) {
        desktop = FrameRenderer::loadWallpaper(wallpaper);
    }
    const RecordingEvents events = project.loadEvents(eventsShownAt(decoded->time, chosen));
    return render(*decoded, project, events, chosen, longSide, std::move(desktop), std::move(options));
}

}  // namespace lumivid
