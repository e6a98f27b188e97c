#include "app/storyboard/scrubber_bars.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "app/storyboard/scrubber_scene.h"
#include "app/theme/ink.h"

namespace lumivid {

TrackBars TrackBars::of(const ProjectSettings& settings) {
    return {settings.zooms, settings.speeds, settings.cuts, settings.splits, settings.trimStart, settings.trimEnd};
}

namespace ScrubberBars {

namespace {

constexpr double kGroundRadius = 3;
constexpr double kZoomRadius = 2;
// However short, a segment stays visible.
constexpr double kThinnest = 2;
constexpr double kSpeedHeight = 3;
constexpr double kHatchPitch = 5;
constexpr double kHatchWidth = 1.2;

QColor at(QColor color, double opacity) {
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QRectF spanOf(const ScrubberScene::Bar& bar, double pps, double y, double height) {
    return {bar.start * pps, y, std::max((bar.end - bar.start) * pps, kThinnest), height};
}

void hatch(QPainter& painter, const QRectF& cut, double h) {
    painter.save();
    // Kept inside the cut: stripes spilling over the neighbouring shots would read as more cut.
    painter.setClipRect(cut, Qt::IntersectClip);
    painter.setPen(QPen(at(Ink::cut(), 0.7), kHatchWidth));
    for (double p = cut.left() - h; p < cut.right(); p += kHatchPitch)
        painter.drawLine(QPointF(p, h), QPointF(p + h, 0));
    painter.restore();
}

}  // namespace

void draw(QPainter& painter, QSizeF size, double pps, const ScrubberScene& scene, double durationSeconds) {
    const double w = size.width();
    const double h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath ground;
    ground.addRoundedRect(QRectF(0, 0, w, h), kGroundRadius, kGroundRadius);
    painter.fillPath(ground, Ink::raised());
    // Nothing spills past the ground's rounded ends, shades included.
    painter.setClipPath(ground);

    // A bar that comes or goes with an edit is drawn as far as it shows.
    for (const ScrubberScene::Bar& zoom : scene.zooms) {
        QPainterPath bar;
        bar.addRoundedRect(spanOf(zoom, pps, 1, h - 2), kZoomRadius, kZoomRadius);
        painter.setOpacity(zoom.opacity);
        painter.fillPath(bar, at(Ink::zoom(), 0.55));
    }
    for (const ScrubberScene::Bar& speed : scene.speeds) {
        painter.setOpacity(speed.opacity);
        painter.fillRect(spanOf(speed, pps, h - 4, kSpeedHeight), Ink::speed());
    }
    // After the speed bars, so a cut covers what plays no more.
    for (const ScrubberScene::Bar& cut : scene.cuts) {
        const QRectF r = spanOf(cut, pps, 0, h);
        painter.setOpacity(cut.opacity);
        painter.fillRect(r, at(Ink::canvas(), 0.75));
        hatch(painter, r, h);
    }
    painter.setOpacity(1.0);

    const QColor trimmed = at(Ink::canvas(), 0.8);
    const double end = scene.trimEnd;
    painter.fillRect(QRectF(0, 0, scene.trimStart * pps, h), trimmed);
    painter.fillRect(QRectF(end * pps, 0, std::max((durationSeconds - end) * pps, 0.0), h), trimmed);
    painter.restore();
}

}  // namespace ScrubberBars

}  // namespace lumivid
