#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QRect>

#include "core/model/project_settings.h"
#include "core/model/recording_events.h"

namespace lumivid::test {

// Small helpers shared by the renderer's tests: pictures with known content, pointer logs and
// pixel measurements.

inline QImage solidPicture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Red grows with x and green with y from 0 to 255, so a pixel tells where in the picture it
// came from (to within width / 255 pixels).
inline QImage coordinatePicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) row[x] = qRgb(x * 255 / (width - 1), y * 255 / (height - 1), 0);
    }
    return image;
}

inline RecordingEvents makeEvents(double duration, std::vector<RecordingEvents::Row> cursor,
                                  std::vector<RecordingEvents::Row> clicks = {}) {
    RecordingEvents events;
    events.duration = duration;
    events.cursor = std::move(cursor);
    events.clicks = std::move(clicks);
    return events;
}

// The pointer resting at one point for the whole recording.
inline RecordingEvents restingPointer(double x, double y, double duration = 10,
                                      std::vector<RecordingEvents::Row> clicks = {}) {
    return makeEvents(duration, {{0, x, y}, {duration, x, y}}, std::move(clicks));
}

// A look that is easy to read from pixels: a solid blue backdrop, no shadow, square corners,
// no pointer and no camera bubble.
// A zoom segment of the given range and scale, with an identifier of its own.
inline ZoomSegment segment(double start, double end, double scale = 2) {
    return ZoomSegment{Uuid::random(), start, end, scale};
}

inline ProjectSettings plainLook() {
    ProjectSettings settings;
    settings.background = BackgroundKind::solid;
    settings.solidHex = "#0000FF";
    settings.shadow = 0;
    settings.cornerRadius = 0;
    settings.showCursor = false;
    settings.showCamera = false;
    return settings;
}

inline bool isColour(QRgb pixel, QColor colour, int tolerance = 3) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance && std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

// The smallest rectangle holding every pixel of `area` that `match` accepts; empty when none.
template <typename Match>
QRect boundingBox(const QImage& image, const QRect& area, Match match) {
    QRect box;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (match(image.pixel(x, y))) box = box.united(QRect(x, y, 1, 1));
    return box;
}

inline bool isWhite(QRgb p) { return qRed(p) > 215 && qGreen(p) > 215 && qBlue(p) > 215; }
inline bool isDark(QRgb p) { return qRed(p) < 45 && qGreen(p) < 45 && qBlue(p) < 45; }
inline bool isViolet(QRgb p) { return qBlue(p) > qRed(p) + 40 && qBlue(p) > qGreen(p) + 40; }

}  // namespace lumivid::test
