#include "app/storyboard/scrubber_ticks.h"

#include <QPainter>

#include <array>
#include <cmath>

#include "app/theme/fonts.h"
#include "app/theme/ink.h"
#include "core/model/time_format.h"

namespace lumivid::ScrubberTicks {

namespace {

// The narrowest gap between two labels that reads as a ruler rather than a smear of figures.
constexpr double kLabelRoom = 70;
// Steps a viewer counts in: halves, seconds, then the usual divisions of minutes.
constexpr std::array<double, 11> kSteps{0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600};
constexpr double kLongestStep = 1200;
// A label needs this much room before the right edge, or it would be cut off; one with tenths
// needs more.
constexpr double kLabelWidth = 30;
constexpr double kTenthsLabelWidth = 38;
// Time slack: a tick that lands on the end of the recording still counts despite rounding.
constexpr double kSlack = 0.001;

constexpr double kMajorHeight = 4;
constexpr double kMinorHeight = 2;

}  // namespace

double step(double pointsPerSecond) {
    for (const double s : kSteps) {
        if (s * pointsPerSecond >= kLabelRoom) return s;
    }
    return kLongestStep;
}

std::vector<RulerMark> marks(double width, double pointsPerSecond, double durationSeconds) {
    std::vector<RulerMark> out;
    if (!std::isfinite(durationSeconds) || durationSeconds + kSlack < 0) return out;
    const double s = step(pointsPerSecond);
    // Counted in whole steps so that many additions of a half second do not drift.
    for (long long i = 0;; ++i) {
        const double t = double(i) * s;
        if (i > 0 && t > durationSeconds + kSlack) break;
        const double x = t * pointsPerSecond;
        RulerMark major{x, RulerMark::Kind::major, {}};
        // Half-second ticks are labelled with their tenths: in whole seconds 0.5 s would read
        // "0:00" and 1.5 s "0:01", the same label on two ticks.
        const bool tenths = s < 1;
        if (t > 0 && x < width - (tenths ? kTenthsLabelWidth : kLabelWidth)) {
            major.label = QString::fromStdString(formatTime(t, tenths));
        }
        out.push_back(std::move(major));
        if (t + s / 2 < durationSeconds) out.push_back({(t + s / 2) * pointsPerSecond, RulerMark::Kind::minor, {}});
    }
    return out;
}

void draw(QPainter& painter, QSizeF size, double pointsPerSecond, double durationSeconds) {
    painter.save();
    painter.setFont(Fonts::font(FontDesign::mono, 9, QFont::Medium));
    const double h = size.height();
    for (const RulerMark& mark : marks(size.width(), pointsPerSecond, durationSeconds)) {
        if (mark.kind == RulerMark::Kind::minor) {
            painter.fillRect(QRectF(mark.x, h - kMinorHeight, 1, kMinorHeight), Ink::hairlineStrong());
            continue;
        }
        painter.fillRect(QRectF(mark.x, h - kMajorHeight, 1, kMajorHeight), Ink::text3());
        if (!mark.label.isEmpty()) {
            painter.setPen(Ink::text3());
            painter.drawText(QRectF(mark.x + 3, -1, 200, h + 2), Qt::AlignLeft | Qt::AlignTop, mark.label);
        }
    }
    painter.restore();
}

}  // namespace lumivid::ScrubberTicks
