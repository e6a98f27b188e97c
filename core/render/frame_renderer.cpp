#include "core/render/frame_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include <QPainter>
#include <QTransform>

#include "core/render/backdrop.h"
#include "core/render/frame_stage.h"
#include "core/render/resample.h"
#include "core/render/source_shrink.h"
#include "core/render/sprites.h"

namespace lumivid {

namespace {

// The pointer track runs one second past the last logged row, so the pointer settles there.
constexpr double kTrackTailSeconds = 1.0;
// Rows logged after the recording's end count only this far past it: a stray row far in the
// future must not stretch the tracks (and their memory) to its time.
constexpr double kTrackOverrunSeconds = 5.0;
constexpr double kFollowOmega = 4.0;
// Past this a zoom window is a handful of pixels; the cap keeps the pixel arithmetic in range.
constexpr double kMaxZoomScale = 100.0;
constexpr double kMaxCursorSize = 20.0;

constexpr double kRippleSeconds = 0.55;
// A hand clicks a few times a second at most, so no real frame shows more ripples than this; a
// log with clicks packed closer draws its latest ones, and a frame's cost stays the same.
constexpr std::ptrdiff_t kMaxRipples = 32;
constexpr double kPressSeconds = 0.22;
constexpr double kPressScale = 0.82;

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The settings in the form the drawing can take whatever a file held: a number that is not
// finite takes its default, lengths stay in ranges that fit the pixel arithmetic, and zoom
// segments that cannot be drawn (a time or scale that is not finite, no length) are left out.
ProjectSettings drawable(const ProjectSettings& settings) {
    const ProjectSettings defaults;
    ProjectSettings look = settings;
    look.wallpaperBlur = finiteOr(settings.wallpaperBlur, defaults.wallpaperBlur);
    // Beyond ±1 the content area is already at its minimum, or many canvases wide.
    look.padding = std::clamp(finiteOr(settings.padding, defaults.padding), -1.0, 1.0);
    look.cornerRadius = finiteOr(settings.cornerRadius, defaults.cornerRadius);
    look.shadow = finiteOr(settings.shadow, defaults.shadow);
    look.cursorSize = std::clamp(finiteOr(settings.cursorSize, defaults.cursorSize), 0.0, kMaxCursorSize);
    look.cursorSmoothing = finiteOr(settings.cursorSmoothing, defaults.cursorSmoothing);
    // A bubble larger than the canvas's shorter side has nowhere to go.
    look.camSize = std::clamp(finiteOr(settings.camSize, defaults.camSize), 0.0, 1.0);
    look.zooms.clear();
    for (ZoomSegment zoom : settings.zooms) {
        if (!std::isfinite(zoom.start) || !std::isfinite(zoom.end) || !std::isfinite(zoom.scale)) continue;
        if (!(zoom.end > zoom.start)) continue;
        zoom.scale = std::min(zoom.scale, kMaxZoomScale);
        look.zooms.push_back(zoom);
    }
    return look;
}

double trackLength(const RecordingEvents& events) {
    const double recorded = std::isfinite(events.duration) ? events.duration : 0.0;
    if (events.cursor.empty() || events.cursor.back().empty()) return std::max(recorded, 1.0);
    double end = events.cursor.back().front() + kTrackTailSeconds;
    if (recorded > 0) end = std::min(end, recorded + kTrackOverrunSeconds);
    if (!std::isfinite(end)) return std::max(recorded, 1.0);
    return std::max(end, recorded);
}

std::size_t imageBytes(const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); }

// Copies the backdrop into `out` everywhere the opaque recording will not cover: all of it
// when `frame` is empty, else all but `frame`.
void copyBase(const QImage& base, QImage& out, const QRect& frame) {
    const int width = out.width();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < out.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(base.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (frame.isEmpty() || y < frame.top() || y > frame.bottom()) {
            std::memcpy(to, from, rowBytes);
            continue;
        }
        std::memcpy(to, from, static_cast<std::size_t>(frame.left()) * 4);
        const int right = frame.right() + 1;
        std::memcpy(to + right, from + right, static_cast<std::size_t>(width - right) * 4);
    }
}

// Rounds the frame's corners: each corner pixel becomes the frame where the outline covers it
// and the backdrop where it does not, mixed by the coverage at the edge.
void blendCorners(const FrameStage& stage, QImage& out) {
    for (const auto& corner : stage.corners()) {
        const QRect& area = corner.area;
        for (int y = 0; y < area.height(); ++y) {
            const auto* base = reinterpret_cast<const QRgb*>(stage.base().constScanLine(area.y() + y)) + area.x();
            auto* to = reinterpret_cast<QRgb*>(out.scanLine(area.y() + y)) + area.x();
            const std::uint8_t* coverage = corner.coverage.data() + static_cast<std::size_t>(y) * area.width();
            for (int x = 0; x < area.width(); ++x) {
                const std::uint32_t c = coverage[x];
                if (c == 255) continue;
                if (c == 0) {
                    to[x] = base[x];
                    continue;
                }
                std::uint32_t mixed = 0;
                for (int shift = 0; shift < 32; shift += 8) {
                    const std::uint32_t front = (to[x] >> shift) & 0xFF;
                    const std::uint32_t back = (base[x] >> shift) & 0xFF;
                    mixed |= ((front * c + back * (255 - c) + 127) / 255) << shift;
                }
                to[x] = mixed;
            }
        }
    }
}

// Draws a sprite whose top-left corner lands on `viewAt`, `spriteScale` times its full size in
// view pixels, at `opacity`, inside `clip`.
void drawSprite(QImage& out, const QRect& clip, const FrameGeometry& g, const MipChain& chain, double spriteScale,
                QPointF viewAt, double opacity) {
    const QPointF canvasScale = g.viewToCanvasScale();
    const QPointF at = g.viewToCanvas(viewAt);
    const MipChain::Pick pick = chain.pick(spriteScale * std::min(canvasScale.x(), canvasScale.y()));
    const double factor = static_cast<double>(chain.full().width()) / pick.image->width();
    // Canvas pixels per pixel of the chosen copy.
    const double sx = spriteScale * canvasScale.x() * factor;
    const double sy = spriteScale * canvasScale.y() * factor;
    if (!(sx > 0 && sy > 0)) return;
    // Cut to the clip before turning to whole pixels: a pointer logged far outside the recording
    // lands far outside the canvas, beyond what an integer holds.
    const QRectF placed = QRectF(at.x(), at.y(), pick.image->width() * sx, pick.image->height() * sy) & QRectF(clip);
    if (placed.isEmpty()) return;
    const QRect area = placed.toAlignedRect().intersected(clip);
    const auto alpha = static_cast<std::uint32_t>(std::lround(std::clamp(opacity, 0.0, 1.0) * 255));
    resampleBilinear(*pick.image, {-at.x() / sx, 1 / sx}, {-at.y() / sy, 1 / sy},
                     {&out, area, ResampleBlend::over, nullptr, nullptr, {}, alpha});
}

// What the resampler reads for drawing part of a picture: a BGRA picture (the picture itself,
// or its part shrunk first), or the picture's 4:2:0 planes, which it converts as it reads them.
struct Sampled {
    DrawSource part;  // for planes, `part.rect` lies on the planes
    const YuvPicture* planes = nullptr;

    void resample(AxisMap x, AxisMap y, const ResampleTarget& target) const {
        if (planes)
            resampleBilinear(*planes, x, y, target);
        else
            resampleBilinear(part.image, x, y, target);
    }
};

// `bgra` is the picture's BGRA form for pictures that are not planes.
Sampled sampledFor(const DecodedPicture& picture, const QImage& bgra, const QRectF& rect, double scaleX,
                   double scaleY) {
    if (picture.yuv.isNull()) return {shrinkForScale(bgra, rect, scaleX, scaleY), nullptr};
    if (auto shrunk = shrinkForScale(picture.yuv, rect, scaleX, scaleY)) return {std::move(*shrunk), nullptr};
    return {{QImage(), rect}, &picture.yuv};
}

}  // namespace

FrameRenderer::FrameRenderer(ProjectSettings settings, QSizeF sourceSize, const RecordingEvents& events,
                             std::optional<QImage> wallpaper, RenderOptions options)
    : settings_(std::move(settings)),
      look_(drawable(settings_)),
      zoomIndex_(look_.zooms),
      sourceSize_(sourceSize),
      wallpaper_(std::move(wallpaper)),
      fill_(options.fill),
      shadowDrawing_(options.shadow),
      cameraClear_(options.cameraClear),
      // A cache of its own holds nothing beyond what the renderer itself keeps in use: its
      // layers serve no other renderer.
      layers_(options.layers ? std::move(options.layers) : std::make_shared<LayerCache>(0)) {
    const double length = trackLength(events);
    // The rows' fingerprint, so a pointer track is found again for the same rows without
    // keeping them in its key. Worked out once for a log however many renderers it makes (every
    // change of the look makes new ones).
    const RowsFingerprint rows = events.cursor.fingerprint();
    // Both tracks come from the same rows; the drawn one also depends on the smoothing, the
    // camera's never does, so a new smoothing leaves the camera's track as it is.
    auto track = [&](double omega) -> std::shared_ptr<const CursorTrack> {
        LayerCache::Key key(LayerKind::pointerTrack);
        key.add(static_cast<std::int64_t>(rows.first)).add(static_cast<std::int64_t>(rows.second));
        key.add(length).add(omega);
        // A missing track is kept as an empty one, so it too is worked out only once.
        auto held = layers_->get<std::optional<CursorTrack>>(
            key, [&] { return CursorTrack::make(events.cursor, length, omega); },
            [](const std::optional<CursorTrack>& made) { return made ? made->size() * 2 * sizeof(double) : 0; });
        if (!*held) return nullptr;
        return std::shared_ptr<const CursorTrack>(held, &**held);
    };
    cursor_ = track(40.0 - 32.0 * look_.cursorSmoothing);
    if (cursor_) camera_ = track(kFollowOmega);

    clicks_.reserve(events.clicks.size());
    for (const EventRows::Row row : events.clicks) {
        if (row.size() < 3) continue;
        if (!std::isfinite(row[0]) || !std::isfinite(row[1]) || !std::isfinite(row[2])) continue;
        clicks_.push_back({row[0], QPointF(row[1], row[2])});
    }
    // In time order, so a frame finds the clicks near its time by search: a long click list
    // must not cost every frame a walk through all of it.
    const auto earlier = [](const Click& a, const Click& b) { return a.t < b.t; };
    // A recorded log is in time order already; checking costs one pass where sorting costs many.
    if (!std::is_sorted(clicks_.begin(), clicks_.end(), earlier))
        std::stable_sort(clicks_.begin(), clicks_.end(), earlier);
    framedClicks_ = clickCentres();
}

FrameRenderer::~FrameRenderer() = default;

std::vector<FrameRenderer::Click>::const_iterator FrameRenderer::clicksFrom(double time) const {
    return std::lower_bound(clicks_.begin(), clicks_.end(), time,
                            [](const Click& click, double t) { return click.t < t; });
}

FrameGeometry FrameRenderer::geometry(QSizeF screen, QSize canvas, double t) const {
    FrameGeometry g;
    g.canvas = canvas;
    const double W = canvas.width();
    const double H = canvas.height();
    double sw = screen.width();
    double sh = screen.height();
    if (!(sw > 0 && sh > 0)) {
        // No picture to measure: frame a black picture of the recording's shape.
        const bool known = sourceSize_.width() > 0 && sourceSize_.height() > 0;
        sw = known ? sourceSize_.width() : 16;
        sh = known ? sourceSize_.height() : 9;
    }
    g.screen = QSizeF(sw, sh);

    const double m0 = std::min(W, H);
    const double k = m0 / 1080.0;
    g.shortSide = m0;
    g.lengthScale = k;
    g.padding = m0 * look_.padding;
    const double cW = std::max(W - 2 * g.padding, 10.0);
    const double cH = std::max(H - 2 * g.padding, 10.0);
    g.content = QSizeF(cW, cH);

    double vw = sw;
    double vh = sh;
    if (fill_ == FillMode::fill) {
        const double a = cW / cH;
        if (a >= sw / sh) {
            vh = std::max(std::round(sw / a), 1.0);
        } else {
            vw = std::max(std::round(a * sh), 1.0);
        }
    }
    g.view = QSizeF(vw, vh);

    ZoomState camera = zoom(t);
    const double z = camera.scale;
    if (vw < sw || vh < sh) {
        // Fill mode shows only part of the recording even unzoomed: that part drifts slowly
        // after the pointer, and never past the recording's edges.
        if (z <= 1.0001 && camera_) camera.center = camera_->position(t);
        const double lx = vw / (sw * 2 * z);
        const double ly = vh / (sh * 2 * z);
        camera.center.setX(std::min(std::max(camera.center.x(), lx), 1 - lx));
        camera.center.setY(std::min(std::max(camera.center.y(), ly), 1 - ly));
    }
    g.zoom = camera;
    g.window = QRectF(sw * camera.center.x() - vw / (2 * z), sh * camera.center.y() - vh / (2 * z), vw / z, vh / z);
    g.cropped = z > 1.0001 || vw < sw || vh < sh;

    const double f = std::min(cW / vw, cH / vh);
    const double rw = std::round(vw * f);
    const double rh = std::round(vh * f);
    const double rx = std::round((W - vw * f) / 2);
    const double ryFromBottom = std::round((H - vh * f) / 2);
    g.frame = QRect(static_cast<int>(rx), static_cast<int>(H - ryFromBottom - rh), static_cast<int>(rw),
                    static_cast<int>(rh));
    g.cornerRadius = std::min(std::min(rw, rh) / 2, k * look_.cornerRadius);

    if (look_.shadow > 0.01) {
        g.shadowAlpha = std::min(0.55 * look_.shadow, 1.0);
        g.shadowOffset = 14 * k;  // downwards
        g.shadowSigma = 26 * k;
    }

    if (look_.showCamera) {
        const double side = std::round(m0 * look_.camSize);
        if (side >= 1) {
            const double margin = std::max(0.035 * m0, 0.45 * g.padding);
            const bool left = look_.camCorner == CamCorner::topLeft || look_.camCorner == CamCorner::bottomLeft;
            const bool top = look_.camCorner == CamCorner::topLeft || look_.camCorner == CamCorner::topRight;
            const double x = left ? margin : W - margin - side;
            double y = top ? margin : H - margin - side;
            const QRectF clear(cameraClear_.x() * W, cameraClear_.y() * H, cameraClear_.width() * W,
                               cameraClear_.height() * H);
            if (!clear.isEmpty() && clear.intersects(QRectF(x, y, side, side))) {
                // As far from the part kept clear as it would be from the canvas's edge, but never
                // past the canvas's other edge.
                y = top ? std::min(clear.bottom() + margin, H - side) : std::max(clear.top() - margin - side, 0.0);
            }
            g.bubbleSide = static_cast<int>(side);
            g.bubble = QRectF(x, y, side, side);
            g.bubbleRadius = side * (look_.camShape == CamShape::circle ? 0.5 : 0.2);
            g.ringWidth = 0.004 * m0;
            g.bubbleShadowOffset = 0.008 * m0;
            g.bubbleShadowSigma = 0.014 * m0;
        }
    }
    return g;
}

LayerCache::Key FrameRenderer::backdropKey(QSize canvas) const {
    LayerCache::Key key(LayerKind::backdrop);
    key.add(static_cast<std::int64_t>(canvas.width())).add(static_cast<std::int64_t>(canvas.height()));
    // Only what the chosen kind draws with: a new colour leaves a gradient backdrop alone.
    const bool desktop = look_.background == BackgroundKind::wallpaper && wallpaper_ && !wallpaper_->isNull();
    if (desktop) {
        key.add(std::int64_t{2}).add(static_cast<std::int64_t>(wallpaper_->cacheKey())).add(look_.wallpaperBlur);
    } else if (look_.background == BackgroundKind::solid) {
        key.add(std::int64_t{1}).add(look_.solidHex);
    } else {
        key.add(std::int64_t{0}).add(static_cast<std::int64_t>(look_.gradientIndex));
    }
    return key;
}

std::shared_ptr<const QImage> FrameRenderer::backdropLayer(QSize canvas) const {
    std::lock_guard guard(backdropLock_);
    if (backdrop_ && backdrop_->size() == canvas) return backdrop_;
    bool drew = false;
    backdrop_ = layers_->get<QImage>(
        backdropKey(canvas), [&] { return Backdrop::draw(look_, wallpaper_, canvas, &layers_->pictures()); },
        imageBytes, &drew);
    if (drew) ++backdropDraws_;
    return backdrop_;
}

QImage FrameRenderer::background(QSize canvas) const { return *backdropLayer(canvas); }

int FrameRenderer::backdropDrawCount() const { return backdropDraws_.load(); }

int FrameRenderer::stageBuildCount() const {
    std::lock_guard guard(lock_);
    return stageBuilds_;
}

std::shared_ptr<const FrameStage> FrameRenderer::stageFor(const FrameGeometry& g) const {
    // Held while a missing stage is gathered, so concurrent first frames of one size gather it
    // once; the layer cache itself draws each missing layer once for every renderer.
    std::lock_guard guard(lock_);
    if (stage_ && stage_->key() == FrameStage::keyFor(g)) return stage_;

    const auto frameKey = [&](LayerCache::Key& key) -> LayerCache::Key& {
        return key.add(static_cast<std::int64_t>(g.canvas.width()))
            .add(static_cast<std::int64_t>(g.canvas.height()))
            .add(static_cast<std::int64_t>(g.frame.x()))
            .add(static_cast<std::int64_t>(g.frame.y()))
            .add(static_cast<std::int64_t>(g.frame.width()))
            .add(static_cast<std::int64_t>(g.frame.height()))
            .add(g.cornerRadius);
    };
    LayerCache::Key baseKey(LayerKind::stageBase);
    frameKey(baseKey).add(g.shadowAlpha).add(g.shadowOffset).add(g.shadowSigma).add(backdropKey(g.canvas).bytes());
    baseKey.add(static_cast<std::int64_t>(shadowDrawing_));
    auto base = layers_->get<QImage>(
        baseKey, [&] { return FrameStage::drawBase(g, *backdropLayer(g.canvas), layers_->pictures(), shadowDrawing_); },
        imageBytes);

    LayerCache::Key cornersKey(LayerKind::cornerMasks);
    frameKey(cornersKey);
    auto corners = layers_->get<FrameStage::CornerMasks>(
        cornersKey, [&] { return FrameStage::drawCorners(g); },
        [](const FrameStage::CornerMasks& masks) {
            std::size_t bytes = 0;
            for (const auto& mask : masks) bytes += mask.coverage.size();
            return bytes;
        });

    std::shared_ptr<const FrameStage::Bubble> bubble;
    if (g.bubbleSide > 0) {
        LayerCache::Key bubbleKey(LayerKind::bubble);
        bubbleKey.add(g.bubble.x()).add(g.bubble.y()).add(g.bubble.width()).add(g.bubble.height());
        bubbleKey.add(g.bubbleRadius).add(g.ringWidth).add(g.bubbleShadowOffset).add(g.bubbleShadowSigma);
        bubble = layers_->get<FrameStage::Bubble>(
            bubbleKey, [&] { return FrameStage::drawBubble(g, layers_->pictures()); },
            [](const FrameStage::Bubble& layers) { return imageBytes(layers.underlay) + imageBytes(layers.mask); });
    }

    stage_ = std::make_shared<const FrameStage>(g, std::move(base), std::move(corners), std::move(bubble));
    ++stageBuilds_;
    return stage_;
}

QImage FrameRenderer::render(const QImage& screen, const QImage* cam, double t, QSize canvas) const {
    QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
    render(screen, cam, t, out);
    return out;
}

void FrameRenderer::render(const QImage& screen, const QImage* cam, double t, QImage& out) const {
    const DecodedPicture camera = cam ? DecodedPicture(*cam) : DecodedPicture();
    render(DecodedPicture(screen), cam ? &camera : nullptr, t, out);
}

void FrameRenderer::render(const DecodedPicture& screen, const DecodedPicture* cam, double t, QImage& out) const {
    if (out.isNull()) return;
    if (out.format() != QImage::Format_ARGB32_Premultiplied) out.convertTo(QImage::Format_ARGB32_Premultiplied);

    const bool hasScreen = !screen.isNull();
    const FrameGeometry g = geometry(hasScreen ? QSizeF(screen.size()) : QSizeF(), out.size(), t);
    const std::shared_ptr<const FrameStage> stage = stageFor(g);
    const QImage& base = stage->base();
    const QRect frame = g.frame.intersected(out.rect());

    if (hasScreen && (!screen.yuv.isNull() || canResample(screen.image))) {
        // The recording covers its rectangle; only the rest of the canvas needs the backdrop,
        // and the resampler puts what is not opaque of the recording over it itself.
        copyBase(base, out, frame);
        const QRectF source = g.sourceRect();
        const QRectF target(g.frame);
        const Sampled drawn = sampledFor(screen, screen.image, source, target.width() / source.width(),
                                         target.height() / source.height());
        const double stepX = drawn.part.rect.width() / target.width();
        const double stepY = drawn.part.rect.height() / target.height();
        drawn.resample({drawn.part.rect.x() - target.x() * stepX, stepX},
                       {drawn.part.rect.y() - target.y() * stepY, stepY},
                       {&out, frame, ResampleBlend::replaceOverUnder, &base, nullptr, {}});
    } else {
        copyBase(base, out, QRect());
        QPainter painter(&out);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(frame);
        if (hasScreen)
            drawScaled(painter, QRectF(g.frame), screen.image, g.sourceRect());
        else
            painter.fillRect(frame, Qt::black);
    }

    drawPointer(g, t, frame, out);
    blendCorners(*stage, out);

    if (cam && !cam->isNull() && g.bubbleSide > 0 && !stage->bubbleMask().isNull()) {
        const bool planes = !cam->yuv.isNull();
        const QImage picture = planes || canResample(cam->image)
                                   ? cam->image
                                   : cam->image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QSize size = cam->size();
        const double side = std::min(size.width(), size.height());
        const QRectF square((size.width() - side) / 2, (size.height() - side) / 2, side, side);
        const double d = g.bubbleSide;
        const Sampled drawn = sampledFor(*cam, picture, square, d / side, d / side);
        const double step = drawn.part.rect.width() / d;
        blendOver(stage->bubbleUnderlay(), stage->bubbleUnderlayAt(), out);
        // Mirrored left to right, as people expect to see themselves.
        const QRect area(stage->bubbleAt(), stage->bubbleMask().size());
        drawn.resample({drawn.part.rect.right() + g.bubble.x() * step, -step},
                       {drawn.part.rect.y() - g.bubble.y() * step, step},
                       {&out, area, ResampleBlend::over, nullptr, &stage->bubbleMask(), stage->bubbleAt()});
    }
}

void FrameRenderer::drawPointer(const FrameGeometry& g, double t, const QRect& frame, QImage& out) const {
    // Pointer and ripples belong to the recording: they are clipped with it and rounded with
    // its corners. No pointer track, no ripples either.
    if (!look_.showCursor || !cursor_) return;
    const double z = g.zoom.scale;
    const double sw = g.screen.width();
    const double sh = g.screen.height();
    // Relative to the recording's height, growing with the zoom at three quarters of its rate
    // so a zoomed pointer does not swamp the picture.
    const double ps = sh * 0.028 * look_.cursorSize * (1 + 0.75 * (z - 1));
    if (!(ps > 0)) return;

    // The clicks up to t end here.
    const auto until = std::upper_bound(clicks_.begin(), clicks_.end(), t,
                                        [](double time, const Click& click) { return time < click.t; });
    if (look_.clickRipple) {
        const MipChain& ripple = Sprites::ripple();
        const double rippleSide = ripple.full().width();
        auto from = clicksFrom(t - kRippleSeconds);
        if (until - from > kMaxRipples) from = until - kMaxRipples;
        for (auto it = from; it < until; ++it) {
            const Click& click = *it;
            if (!(click.t <= t && t < click.t + kRippleSeconds)) continue;
            const double p = (t - click.t) / kRippleSeconds;
            const double diameter = ps * (0.6 + 2.2 * p);
            const QPointF centre = g.screenToView({sw * click.pt.x(), sh * click.pt.y()});
            drawSprite(out, frame, g, ripple, diameter / rippleSide, centre - QPointF(diameter / 2, diameter / 2),
                       0.95 * std::pow(1 - p, 1.4));
        }
    }

    double press = 1;
    // The latest click at or before t (the last of equal times, as the list order had it).
    const Click* last = until == clicks_.begin() ? nullptr : &*std::prev(until);
    if (last && t - last->t < kPressSeconds) press = kPressScale + (1 - kPressScale) * (t - last->t) / kPressSeconds;

    const double q = ps * press / Sprites::cursorReferenceHeight;
    const QPointF pointer = cursor_->position(t);
    const QPointF tip = g.screenToView({sw * pointer.x(), sh * pointer.y()});
    drawSprite(out, frame, g, Sprites::cursor(), q, tip - q * Sprites::cursorTip, 1);
}

}  // namespace lumivid
