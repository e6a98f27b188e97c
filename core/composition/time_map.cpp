#include "core/composition/time_map.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <set>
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

    // The cuts come in order of their starts, so a range that ends at or before one cut's start
    // is past every later cut too: it is settled, and each cut looks only at the ranges after
    // the settled ones (for cuts that do not overlap, at most two) instead of at them all.
    std::size_t settled = 0;
    std::vector<Range> rest;
    for (const auto& cut : cuts) {
        while (settled < kept.size() && kept[settled].b <= cut.start) ++settled;
        rest.clear();
        for (std::size_t i = settled; i < kept.size(); ++i) {
            const Range range = kept[i];
            if (cut.end <= range.a || range.b <= cut.start) {
                rest.push_back(range);  // a cut that only touches a range removes nothing
                continue;
            }
            if (range.a < cut.start) rest.push_back({range.a, cut.start});
            if (cut.end < range.b) rest.push_back({cut.end, range.b});
        }
        kept.resize(settled);
        kept.insert(kept.end(), rest.begin(), rest.end());
    }
    return kept;
}

// The rate at source times asked in rising order: the first speed in list order whose closed
// range holds the time, else 1. A sweep along the speeds sorted by start instead of a pass over
// every speed per piece, which made a reel of thousands of speeds cost hundreds of millions of
// steps; a time asked out of order starts the sweep again, so any order gets the same answers.
class RateSweep {
public:
    explicit RateSweep(const std::vector<SpeedSegment>& speeds) : speeds_(speeds) {
        // A speed with an edge that is not a number, or one that ends before it starts, holds
        // no time at all.
        for (std::size_t i = 0; i < speeds.size(); ++i)
            if (speeds[i].start <= speeds[i].end) byStart_.push_back(i);
        std::sort(byStart_.begin(), byStart_.end(),
                  [&](std::size_t x, std::size_t y) { return speeds[x].start < speeds[y].start; });
    }

    double at(double m) {
        if (std::isnan(m)) return 1.0;  // held by no speed
        if (m < last_) restart();
        last_ = m;
        while (next_ < byStart_.size() && speeds_[byStart_[next_]].start <= m) {
            const std::size_t i = byStart_[next_++];
            active_.insert(i);
            ending_.push({speeds_[i].end, i});
        }
        while (!ending_.empty() && ending_.top().first < m) {
            active_.erase(ending_.top().second);
            ending_.pop();
        }
        const double rate = active_.empty() ? 1.0 : speeds_[*active_.begin()].rate;
        // `!(rate >= min)` turns a rate that is not a number into the minimum as well.
        return rate >= kMinRate ? rate : kMinRate;
    }

private:
    using Ending = std::pair<double, std::size_t>;

    void restart() {
        next_ = 0;
        active_.clear();
        ending_ = {};
    }

    const std::vector<SpeedSegment>& speeds_;
    std::vector<std::size_t> byStart_;
    std::size_t next_ = 0;
    double last_ = -std::numeric_limits<double>::infinity();
    std::set<std::size_t> active_;
    std::priority_queue<Ending, std::vector<Ending>, std::greater<>> ending_;
};

}  // namespace

TimeMap::TimeMap(const ProjectSettings& settings, double duration) {
    double running = 0;
    // Every speed edge, sorted once: each kept range takes those strictly inside it.
    std::vector<double> speedEdges;
    speedEdges.reserve(2 * settings.speeds.size());
    for (const auto& speed : settings.speeds) {
        for (double e : {speed.start, speed.end})
            if (!std::isnan(e)) speedEdges.push_back(e);
    }
    std::sort(speedEdges.begin(), speedEdges.end());
    RateSweep rates(settings.speeds);
    const auto rateAt = [&rates](double m) { return rates.at(m); };
    std::vector<double> edges;
    for (const auto& range : keptRanges(settings, duration)) {
        if (!(range.b - range.a > kMinKeptSeconds)) continue;
        edges.assign({range.a});
        for (auto it = std::upper_bound(speedEdges.begin(), speedEdges.end(), range.a);
             it != speedEdges.end() && *it < range.b; ++it)
            edges.push_back(*it);
        edges.push_back(range.b);
        edges.erase(std::unique(edges.begin(), edges.end()), edges.end());

        // A sliver between two speed edges closer than a hundredth of a second is no piece of
        // its own: it is dropped and its source time skipped, taking no output time. Joining it
        // to a neighbour instead would change that neighbour's whole rate (and its sound's
        // pitch-kept tempo) by a hair, for a stretch no one could see.
        for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
            const double e0 = edges[i];
            const double e1 = edges[i + 1];
            if (!(e1 - e0 > kMinSliverSeconds)) continue;
            const double rate = rateAt((e0 + e1) * 0.5);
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
