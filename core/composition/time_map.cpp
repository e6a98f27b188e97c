#include "core/composition/time_map.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace lumivid {

namespace {

// Kept stretches this short would be a flash of a frame or two; they are not played at all.
constexpr double kMinKeptSeconds = 0.02;
// Speed edges this close together leave a sliver too short to be a piece of its own.
constexpr double kMinSliverSeconds = 0.01;
constexpr double kMinRate = 0.25;

struct Range {
    double a = 0;
    double b = 0;
};

std::vector<Range> keptRanges(const ProjectSettings& settings, double d) {
    // `!(x >= 0)` also catches a trim that is not a number.
    double lo = settings.trimStart >= 0 ? settings.trimStart : 0.0;
    if (lo > d) lo = d;
    double hi = settings.trimEnd.value_or(d);
    if (hi < lo || std::isnan(hi)) hi = lo;
    if (hi > d) hi = d;

    std::vector<Range> kept{{lo, hi}};

    // A cut with a time that is not a number cannot be ordered (sorting it would be undefined
    // behaviour) and removes nothing meaningful, so it is left out.
    std::vector<CutSegment> cuts;
    cuts.reserve(settings.cuts.size());
    for (const auto& cut : settings.cuts)
        if (!std::isnan(cut.start) && !std::isnan(cut.end)) cuts.push_back(cut);
    std::stable_sort(cuts.begin(), cuts.end(),
                     [](const CutSegment& x, const CutSegment& y) { return x.start < y.start; });

    for (const auto& cut : cuts) {
        std::vector<Range> next;
        next.reserve(kept.size() + 1);
        for (const auto& range : kept) {
            if (cut.end <= range.a || range.b <= cut.start) {
                next.push_back(range);  // a cut that only touches a range removes nothing
                continue;
            }
            if (range.a < cut.start) next.push_back({range.a, cut.start});
            if (cut.end < range.b) next.push_back({cut.end, range.b});
        }
        kept = std::move(next);
    }
    return kept;
}

double rateAt(const ProjectSettings& settings, double m) {
    double rate = 1.0;
    for (const auto& speed : settings.speeds) {
        if (speed.start <= m && m <= speed.end) {
            rate = speed.rate;
            break;
        }
    }
    // `!(rate >= min)` turns a rate that is not a number into the minimum as well.
    return rate >= kMinRate ? rate : kMinRate;
}

}  // namespace

TimeMap::TimeMap(const ProjectSettings& settings, double duration) {
    double running = 0;
    std::vector<double> edges;
    for (const auto& range : keptRanges(settings, duration)) {
        if (!(range.b - range.a > kMinKeptSeconds)) continue;
        edges.assign({range.a, range.b});
        for (const auto& speed : settings.speeds) {
            for (double e : {speed.start, speed.end})
                if (range.a < e && e < range.b) edges.push_back(e);
        }
        std::sort(edges.begin(), edges.end());
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

        // A sliver between two speed edges closer than a hundredth of a second is no piece of
        // its own: it is dropped and its source time skipped, taking no output time. Joining it
        // to a neighbour instead would change that neighbour's whole rate (and its sound's
        // pitch-kept tempo) by a hair, for a stretch no one could see.
        for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
            const double e0 = edges[i];
            const double e1 = edges[i + 1];
            if (!(e1 - e0 > kMinSliverSeconds)) continue;
            const double rate = rateAt(settings, (e0 + e1) * 0.5);
            pieces_.push_back({e0, e1, running, rate});
            running += (e1 - e0) / rate;
        }
    }
}

double TimeMap::compDuration() const {
    if (pieces_.empty()) return 0;
    return pieces_.back().comp0 + pieces_.back().compDuration();
}

double TimeMap::source(double fromComposition) const {
    const double t = fromComposition;
    if (pieces_.empty()) return t;
    if (t <= pieces_.front().comp0) return pieces_.front().src0;
    for (const auto& piece : pieces_) {
        if (piece.comp0 + piece.compDuration() > t) return piece.src0 + piece.rate * (t - piece.comp0);
    }
    return pieces_.back().src1;
}

double TimeMap::composition(double fromSource) const {
    const double s = fromSource;
    if (pieces_.empty()) return 0;
    for (const auto& piece : pieces_) {
        if (s < piece.src0) return piece.comp0;
        if (s <= piece.src1) return piece.comp0 + (s - piece.src0) / piece.rate;
    }
    return compDuration();
}

}  // namespace lumivid
