#pragma once

#include <functional>
#include <optional>

#include <QImage>

#include "core/common/error.h"
#include "core/composition/source_frame.h"
#include "core/model/project.h"
#include "core/model/project_settings.h"
#include "core/model/recording_events.h"
#include "core/render/frame_renderer.h"

namespace lumivid {

// Whether a still decodes the camera movie as well.
enum class CameraPicture { skip, include };

// Single finished frames of a reel without a composition: the library's thumbnails, the Look
// previews, the render sheet's still and the automation hooks' pictures. Decoding and drawing
// are apart so that one decoded moment can be drawn with many settings. Nothing is kept
// between calls; every call may run on its own thread.
class Still {
public:
    Still() = delete;

    // Decodes raw.mov at source time `at`, clamped to [0, duration - 0.02], shrunk to fit a
    // `maxSide` square; with `camera` and a usable camera movie also the camera picture of that
    // moment (at most 640 pixels a side). A giant movie gives its key frame at or before the
    // moment, decoded in its turn (Nearness::keyFrameWhenGiant). Fails when the screen picture
    // cannot be decoded, and with an error of the `cancelled` domain once `stopped` holds (asked
    // between packets, and while waiting for the turn).
    static Result<SourceFrame> frame(const Project& project, double at, CameraPicture camera, int maxSide,
                                     const std::function<bool()>& stopped = {});

    // Draws a decoded moment with `settings` on a canvas with `longSide` pixels on its longer
    // side. The camera is drawn only when the settings show it. Fails when nothing can be drawn.
    // Stills drawn with one layer cache in `options` (the Look previews of one moment) share
    // the layers their settings have in common.
    static Result<QImage> render(const SourceFrame& frame, const Project& project, const RecordingEvents& events,
                                 const ProjectSettings& settings, int longSide, std::optional<QImage> wallpaper,
                                 RenderOptions options);

    // The rows of the pointer log a still of source time `at` draws from: the pointer's recent
    // path, the clicks still rippling, and for a zoom framed by its clicks at that time, those
    // clicks and the pointer in its middle. A log of hours is then read for a few hundred rows.
    static EventsWindow eventsShownAt(double at, const ProjectSettings& settings);

    // Decodes and draws one picture: with the reel's own settings when `settings` is none, the
    // rows of the reel's events it shows (none when events.json is unreadable) and, for a wallpaper backdrop, the
    // desktop picture `wallpaper` finds. `stopped` ends the decoding as it does for frame().
    static Result<QImage> render(const Project& project, double at, int longSide,
                                 const std::optional<ProjectSettings>& settings, RenderOptions options,
                                 const WallpaperProvider& wallpaper = FrameRenderer::noDesktopPicture,
                                 const std::function<bool()>& stopped = {});
};

}  // namespace lumivid
