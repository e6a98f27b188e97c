#pragma once

// Pictures, pointer logs and figures shared by the benchmarks.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <QImage>

#include "core/model/recording_events.h"

namespace lumivid::bench {

// Smooth colour ramps with a fine grid on top, like a desktop: neither flat nor noise.
inline QImage screenPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const bool line = x % 40 == 0 || y % 40 == 0;
            row[x] = line ? qRgb(30, 30, 30) : qRgb(x * 255 / width, y * 255 / height, 160);
        }
    }
    return image;
}

// Two minutes of a pointer wandering in a loop, logged 60 times a second; a click every 0.25 s
// keeps a ripple always on screen.
inline RecordingEvents busyEvents() {
    RecordingEvents events;
    events.duration = 120;
    for (int i = 0; i <= 120 * 60; ++i) {
        const double t = i / 60.0;
        events.cursor.push_back({t, 0.5 + 0.3 * std::sin(t * 0.7), 0.5 + 0.3 * std::cos(t * 0.9)});
    }
    for (double t = 0; t < 120; t += 0.25)
        events.clicks.push_back({t, 0.5 + 0.3 * std::sin(t * 0.7), 0.5 + 0.3 * std::cos(t * 0.9)});
    return events;
}

// The middle of `values`, or the mean of the two middle ones.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace lumivid::bench
