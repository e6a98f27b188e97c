#include "core/model/auto_zoom.h"

#include <algorithm>
#include <cmath>

namespace lumivid::AutoZoom {

namespace {

// Clicks closer than this belong to one burst.
constexpr double kBurstGapSeconds = 2.6;
// Lead-in before the first click and hold after the last.
constexpr double kLeadInSeconds = 1.0;
constexpr double kHoldSeconds = 1.8;
// A zoom shorter than this reads as a jump rather than a shot.
constexpr double kMinimumLengthSeconds = 2.4;
// Segments this close are merged, so the view does not zoom out for a blink.
constexpr double kMergeGapSeconds = 0.25;
// A busy burst zooms a little less, to keep more of the screen in view.
constexpr int kBusyBurstClicks = 4;
constexpr double kBusyBurstEase = 0.2;
constexpr double kBusyBurstMinimumScale = 1.5;

}  // namespace

std::vector<ZoomSegment> segments(const EventRows& clicks, double duration, double level) {
    std::vector<double> times;
    times.reserve(clicks.size());
    for (const EventRows::Row row : clicks) {
        // Only the time matters here; rows without one, and times that are not finite (which
        // would also poison the sort), are skipped.
        if (!row.empty() && std::isfinite(row.front())) times.push_back(row.front());
    }
    // `!(duration > 1.0)` also refuses a duration that is not a number.
    if (times.empty() || !(duration > 1.0)) return {};
    std::sort(times.begin(), times.end());

    std::vector<ZoomSegment> result;
    std::size_t burstBegin = 0;
    while (burstBegin < times.size()) {
        std::size_t burstEnd = burstBegin + 1;
        while (burstEnd < times.size() && times[burstEnd] - times[burstEnd - 1] < kBurstGapSeconds) ++burstEnd;
        const double first = times[burstBegin];
        const double last = times[burstEnd - 1];
        const auto clickCount = burstEnd - burstBegin;
        burstBegin = burstEnd;

        double start = std::max(first - kLeadInSeconds, 0.0);
        double end = std::min(last + kHoldSeconds, duration);
        if (end - start < kMinimumLengthSeconds) {
            end = std::min(start + kMinimumLengthSeconds, duration);
            start = std::max(end - kMinimumLengthSeconds, 0.0);
        }

        double scale = level;
        if (clickCount >= kBusyBurstClicks) {
            const double eased = level - kBusyBurstEase;
            scale = std::isnan(eased) ? kBusyBurstMinimumScale : std::max(eased, kBusyBurstMinimumScale);
        }

        if (!result.empty() && start <= result.back().end + kMergeGapSeconds) {
            result.back().end = end;
            result.back().scale = std::min(result.back().scale, scale);
        } else {
            result.push_back(ZoomSegment{Uuid::random(), start, end, scale});
        }
    }
    return result;
}

}  // namespace lumivid::AutoZoom
