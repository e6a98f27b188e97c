#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>

#include "core/media/decoded_picture.h"
#include "core/model/choices.h"
#include "core/model/project_settings.h"
#include "core/model/recording_events.h"
#include "core/render/cursor_track.h"
#include "core/render/frame_geometry.h"
#include "core/render/render_options.h"
#include "core/render/zoom_index.h"

namespace lumivid {

class FrameStage;

// The wanted length of a canvas's shorter or longer side, in pixels.
struct ShortSide {
    double pixels = 0;
};
struct LongSide {
    double pixels = 0;
};

// Finds the desktop picture, or gives a null image when there is none. The platform layer
// supplies the real one; the engine itself knows no desktop.
using WallpaperProvider = std::function<QImage()>;

// Draws the output frames of one reel for one value of its settings: the recording zoomed and
// panned by the virtual camera, with a smoothed pointer and click ripples, framed with padding,
// rounded corners and a soft shadow on a backdrop, and the camera in a bubble in one corner.
// The preview, stills and exports all draw through render(), so they always agree.
//
// Immutable after construction except for its memo of the parts that never move (backdrop,
// shadows, masks), which is guarded by a mutex: render() may run on several threads at once.
// When the settings change, make a new renderer: given the old one's layer cache
// (RenderOptions::layers) it draws only the layers that depend on what changed.
class FrameRenderer final {
public:
    struct Click {
        double t = 0;  // source seconds
        QPointF pt;    // fraction of the recorded frame, from its top-left corner
    };

    // `sourceSize` is the recording's pixel size (the drawing measures every picture it gets;
    // callers use this one for substitute frames). `wallpaper` is the desktop picture, passed
    // only when the backdrop kind is the desktop (see loadWallpaper()); renderers that pass the
    // same picture (not a new load of it) share its blurred backdrop.
    FrameRenderer(ProjectSettings settings, QSizeF sourceSize, const RecordingEvents& events,
                  std::optional<QImage> wallpaper = std::nullopt, RenderOptions options = {});
    ~FrameRenderer();
    FrameRenderer(const FrameRenderer&) = delete;
    FrameRenderer& operator=(const FrameRenderer&) = delete;

    const ProjectSettings& settings() const { return settings_; }
    QSizeF sourceSize() const { return sourceSize_; }
    // The drawn pointer's track; none when the recording has no usable pointer rows.
    const std::shared_ptr<const CursorTrack>& cursor() const { return cursor_; }
    // The slow track the virtual camera follows; present exactly when cursor() is.
    const std::shared_ptr<const CursorTrack>& camera() const { return camera_; }
    const std::vector<Click>& clicks() const { return clicks_; }
    const std::optional<QImage>& wallpaper() const { return wallpaper_; }
    FillMode fill() const { return fill_; }
    // Where this renderer's layers are kept (shared with other renderers or its own).
    const std::shared_ptr<LayerCache>& layers() const { return layers_; }

    // Draws the frame for source time `t` into `out`, whose size is the canvas (normally from
    // outputSize()). `out` is reused: it is reallocated only when it is not yet a
    // Format_ARGB32_Premultiplied picture. `screen` is the recording at that moment; opaque
    // formats (Format_RGB32, as decoded video comes) take the fast path. `cam` is the camera
    // picture of the moment, or null. Never fails: a null screen draws a black frame.
    void render(const QImage& screen, const QImage* cam, double t, QImage& out) const;
    // The same from decoded pictures: 4:2:0 planes are drawn straight from the decoder's memory,
    // reading only the part that shows, with the same pixels as their BGRA copy would give.
    void render(const DecodedPicture& screen, const DecodedPicture* cam, double t, QImage& out) const;
    // The same into a new picture of `canvas` size.
    QImage render(const QImage& screen, const QImage* cam, double t, QSize canvas) const;

    // The camera's zoom scale (≥ 1) and centre at source time `t`.
    ZoomState zoom(double t) const;

    // Where everything goes for a screen picture of `screen` pixels on `canvas` at time `t`.
    FrameGeometry geometry(QSizeF screen, QSize canvas, double t) const;

    // The backdrop for a canvas, through the layer cache.
    QImage background(QSize canvas) const;
    // How many times this renderer has drawn a backdrop; a cache hit draws none.
    int backdropDrawCount() const;
    // How many times the unmoving parts of a frame (backdrop with shadow, masks) were gathered
    // for a new canvas or frame rectangle (from the layer cache, or drawn where it lacks them).
    int stageBuildCount() const;

    // Canvas sizes in pixels, even and at least 2 on each side.
    static QSize outputSize(AspectRatio aspect, QSizeF source, ShortSide shortSide);
    static QSize outputSize(AspectRatio aspect, QSizeF source, LongSide longSide);

    // The desktop picture from `provider`, shrunk so its longer side is at most 1600 pixels;
    // none when the provider finds none.
    static std::optional<QImage> loadWallpaper(const WallpaperProvider& provider);
    // A provider that finds no desktop picture, for where no platform layer is at hand.
    static QImage noDesktopPicture();

private:
    QPointF staticCenter(double t) const;
    void drawPointer(const FrameGeometry& geometry, double t, const QRect& frame, QImage& out) const;
    std::shared_ptr<const FrameStage> stageFor(const FrameGeometry& geometry) const;
    LayerCache::Key backdropKey(QSize canvas) const;
    std::shared_ptr<const QImage> backdropLayer(QSize canvas) const;

    ProjectSettings settings_;
    // The settings as drawn: numbers that are not finite replaced by their defaults, lengths
    // kept in ranges the pixel arithmetic can hold, unusable zoom segments left out.
    ProjectSettings look_;
    ZoomIndex zoomIndex_;  // of look_.zooms
    QSizeF sourceSize_;
    std::optional<QImage> wallpaper_;
    FillMode fill_ = FillMode::fit;
    ShadowDrawing shadowDrawing_ = ShadowDrawing::ninePiece;
    QRectF cameraClear_;
    std::shared_ptr<LayerCache> layers_;
    std::shared_ptr<const CursorTrack> cursor_;
    std::shared_ptr<const CursorTrack> camera_;
    std::vector<Click> clicks_;  // in time order
    // For each zoom segment of look_, the mean point of the clicks inside it, if any: worked
    // out once, since a long click list must not cost every frame a walk through it.
    std::vector<std::optional<QPointF>> framedClicks_;
    // The first click at or after `time`.
    std::vector<Click>::const_iterator clicksFrom(double time) const;
    std::vector<std::optional<QPointF>> clickCentres() const;

    mutable std::mutex lock_;
    mutable std::shared_ptr<const FrameStage> stage_;
    mutable std::atomic<int> backdropDraws_{0};
    // The backdrop last used, for one canvas size.
    mutable std::mutex backdropLock_;
    mutable std::shared_ptr<const QImage> backdrop_;
    mutable int stageBuilds_ = 0;
};

}  // namespace lumivid
