#include "core/shots/storyboard.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <set>
#include <utility>

namespace lumivid::Storyboard {

namespace {

// A kept range this short or shorter has no shot at all.
constexpr double kEmptyRange = 0.01;
// A time this close past the last shot's end (the playhead parked at the end) still finds it.
constexpr double kEndSlack = 0.001;

// Halving each side first keeps the midpoint finite even for edges near the largest double.
double midpoint(double a, double b) { return a / 2 + b / 2; }

// The segments of one list that cover a time, for times asked in rising order: a sweep
// instead of a pass over the whole list per shot, which made a reel of ten thousand zooms or
// twenty thousand splits cost hundreds of millions of steps. It answers as the plain pass did:
// the first covering segment in list order, and the strongest zoom with ties to the earlier.
template <typename S>
class Covering {
public:
    explicit Covering(const std::vector<S>& list) : list_(list) {
        // A segment that covers nothing (an empty or reversed range, an edge that is not a
        // number) never joins.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].start < list[i].end) byStart_.push_back(i);
        std::sort(byStart_.begin(), byStart_.end(),
                  [&](std::size_t a, std::size_t b) { return list[a].start < list[b].start; });
    }

    // The positions in the list of the segments with start < t < end, in list order.
    const std::set<std::size_t>& at(double t) {
        while (next_ < byStart_.size() && list_[byStart_[next_]].start < t) {
            const std::size_t i = byStart_[next_++];
            active_.insert(i);
            ending_.push({list_[i].end, i});
        }
        while (!ending_.empty() && !(t < ending_.top().first)) {
            active_.erase(ending_.top().second);
            ending_.pop();
        }
        return active_;
    }

    const S* first(double t) {
        const auto& active = at(t);
        return active.empty() ? nullptr : &list_[*active.begin()];
    }

private:
    using Ending = std::pair<double, std::size_t>;
    const std::vector<S>& list_;
    std::vector<std::size_t> byStart_;
    std::size_t next_ = 0;
    std::set<std::size_t> active_;
    std::priority_queue<Ending, std::vector<Ending>, std::greater<>> ending_;
};

const ZoomSegment* strongestZoom(Covering<ZoomSegment>& zooms, const std::vector<ZoomSegment>& list, double t) {
    const ZoomSegment* best = nullptr;
    for (const std::size_t i : zooms.at(t))
        if (best == nullptr || list[i].scale > best->scale) best = &list[i];
    return best;
}

// The edges of the shot list: lo, then every segment edge and split well inside the range that
// is not within the tolerance of the edge before it, then hi.
std::vector<double> edges(const ProjectSettings& settings, double lo, double hi) {
    std::vector<double> candidates;
    candidates.reserve(settings.splits.size() +
                       2 * (settings.zooms.size() + settings.cuts.size() + settings.speeds.size()));
    const auto consider = [&](double t) {
        // A time that is not a finite number (a damaged file) is never an edge.
        if (std::isfinite(t) && t > lo + tolerance && t < hi - tolerance) candidates.push_back(t);
    };
    for (double t : settings.splits) consider(t);
    const auto considerEdges = [&](const auto& list) {
        for (const auto& segment : list) {
            consider(segment.start);
            consider(segment.end);
        }
    };
    considerEdges(settings.zooms);
    considerEdges(settings.cuts);
    considerEdges(settings.speeds);
    std::sort(candidates.begin(), candidates.end());

    std::vector<double> result{lo};
    for (double t : candidates) {
        // "t > last" matters only for times so large that adding the tolerance is lost to
        // rounding (a damaged file): there it still keeps every shot longer than nothing.
        if (t >= result.back() + tolerance && t > result.back()) result.push_back(t);
    }
    result.push_back(hi);
    return result;
}

}  // namespace

std::vector<Shot> shots(const ProjectSettings& settings, double duration) {
    // Without a finite length there is no range to cut into shots.
    if (!std::isfinite(duration)) return {};
    const double d = duration;
    const double trimStart = std::isnan(settings.trimStart) ? 0.0 : settings.trimStart;
    const double lo = std::min(std::max(trimStart, 0.0), d);
    // A trim end that is not a number would make the range end nowhere; it keeps the
    // recording's end like an absent one.
    const double trimEnd = (settings.trimEnd && !std::isnan(*settings.trimEnd)) ? *settings.trimEnd : d;
    const double hi = std::min(std::max(trimEnd, lo), d);
    if (hi - lo <= kEmptyRange) return {};

    const std::vector<double> edgeTimes = edges(settings, lo, hi);
    Covering<CutSegment> cuts(settings.cuts);
    Covering<ZoomSegment> zooms(settings.zooms);
    Covering<SpeedSegment> speeds(settings.speeds);
    const std::vector<double> splits = sortedSplits(settings);
    std::vector<Shot> result;
    for (std::size_t i = 0; i + 1 < edgeTimes.size(); ++i) {
        const double a = edgeTimes[i];
        const double b = edgeTimes[i + 1];
        const double m = midpoint(a, b);

        Shot piece;
        piece.start = a;
        piece.end = b;
        const CutSegment* cut = cuts.first(m);
        const ZoomSegment* zoom = strongestZoom(zooms, settings.zooms, m);
        const SpeedSegment* speed = speeds.first(m);
        piece.kind = cut != nullptr ? Shot::Kind::cut : zoom != nullptr ? Shot::Kind::zoom : Shot::Kind::wide;
        if (zoom != nullptr) {
            piece.zoomID = zoom->id;
            piece.scale = zoom->scale;
        }
        if (cut != nullptr) piece.cutID = cut->id;
        if (speed != nullptr) {
            piece.speedID = speed->id;
            piece.rate = effectiveRate(speed->rate);
        }

        if (!result.empty()) {
            Shot& previous = result.back();
            // An edge where nothing changes (say the edges of a weaker zoom inside a stronger
            // one) does not separate shots; a user split always does.
            if (previous.kind == piece.kind && previous.zoomID == piece.zoomID && previous.cutID == piece.cutID &&
                previous.speedID == piece.speedID && !isSplit(splits, a)) {
                previous.end = b;
                continue;
            }
        }
        piece.number = static_cast<int>(result.size()) + 1;
        result.push_back(piece);
    }
    return result;
}

std::optional<Shot> shot(double at, const std::vector<Shot>& list) {
    // The shots after the first that starts past `at` cannot hold it; of the two around that
    // place, the earlier is asked first, as a pass in list order would. A time that is not a
    // number starts past nothing and is held by no shot.
    const auto later = std::partition_point(list.begin(), list.end(), [at](const Shot& s) { return s.start <= at; });
    if (later != list.begin() && std::prev(later)->contains(at)) return *std::prev(later);
    if (later != list.end() && later->contains(at)) return *later;
    if (!list.empty() && std::abs(at - list.back().end) <= kEndSlack) return list.back();
    return std::nullopt;
}

std::optional<std::size_t> indexStartingAt(double start, const std::vector<Shot>& list) {
    const auto later =
        std::partition_point(list.begin(), list.end(), [start](const Shot& s) { return s.start < start; });
    std::optional<std::size_t> best;
    double bestGap = tolerance;
    const auto consider = [&](std::vector<Shot>::const_iterator it) {
        const double gap = std::abs(it->start - start);
        // Written so a gap that is not a number is never the nearest.
        if (gap < bestGap) {
            bestGap = gap;
            best = std::size_t(it - list.begin());
        }
    };
    if (later != list.begin()) consider(std::prev(later));
    if (later != list.end()) consider(later);
    return best;
}

std::vector<double> boundaries(const std::vector<Shot>& list) {
    if (list.empty()) return {};
    std::vector<double> result;
    result.reserve(list.size() + 1);
    result.push_back(list.front().start);
    for (const Shot& s : list) result.push_back(s.end);
    return result;
}

bool isSplit(const ProjectSettings& settings, double at) {
    return std::any_of(settings.splits.begin(), settings.splits.end(),
                       [at](double t) { return std::abs(t - at) < tolerance; });
}

std::vector<double> sortedSplits(const ProjectSettings& settings) {
    std::vector<double> sorted;
    sorted.reserve(settings.splits.size());
    for (const double t : settings.splits)
        if (!std::isnan(t)) sorted.push_back(t);
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool isSplit(const std::vector<double>& sorted, double at) {
    for (auto it = std::lower_bound(sorted.begin(), sorted.end(), at - 2 * tolerance);
         it != sorted.end() && *it < at + 2 * tolerance; ++it)
        if (std::abs(*it - at) < tolerance) return true;
    return false;
}

}  // namespace lumivid::Storyboard
