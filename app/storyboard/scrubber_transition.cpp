/*
 * Matches the marks of two scenes once, in the constructor, then blends them for any progress.
 * pairBars and pairHandles each return index pairs, with marks that only the old scene has placed
 * first. at walks those pairs: it moves paired marks between their places, fades in new-only marks
 * and fades out old-only ones. Places follow the raw progress, and opacities follow the progress
 * clamped to 0..1. Under crossFade, a mark that moved is left unpaired, so it shows as one copy
 * going and another coming.
 */
#include "app/storyboard/scrubber_transition.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

namespace lumivid {

namespace {

using Pair = std::pair<int, int>;  // the old scene's index, the new one's
using Style = ScrubberTransition::Style;

// Closer than this two places are one: a boundary that did not move.
constexpr double kSamePlace = 0.001;

// Example: 2.0004 and 2.0 count as one place, while 2.002 and 2.0 do not.
bool samePlace(double a, double b) { return std::abs(a - b) < kSamePlace; }

// Unclamped: from 2 to 4 at progress 1.1 gives 4.2, the overshoot of a spring.
double between(double from, double to, double progress) { return from + (to - from) * progress; }

// Going marks first, so that what stays is drawn over what leaves.
template <typename Mark>
std::vector<Pair> leavingFirst(const std::vector<Mark>& from, std::vector<Pair> kept) {
    // Each old mark that no pair claims becomes (i, -1), ahead of the kept pairs and in old order.
    std::vector<bool> taken(from.size(), false);
    for (const Pair& pair : kept) {
        if (pair.first >= 0) taken[std::size_t(pair.first)] = true;
    }
    std::vector<Pair> out;
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (!taken[i]) out.emplace_back(int(i), -1);
    }
    out.insert(out.end(), kept.begin(), kept.end());
    return out;
}

std::vector<Pair> pairBars(const std::vector<ScrubberScene::Bar>& from, const std::vector<ScrubberScene::Bar>& to,
                           Style style) {
    // Bars are matched by id. If the old list holds an id twice, emplace keeps the first.
    std::unordered_map<Uuid, int> byId;
    for (std::size_t i = 0; i < from.size(); ++i) byId.emplace(from[i].id, int(i));
    std::vector<Pair> kept;
    kept.reserve(to.size());
    for (std::size_t i = 0; i < to.size(); ++i) {
        int old = -1;
        if (auto it = byId.find(to[i].id); it != byId.end()) {
            const ScrubberScene::Bar& was = from[std::size_t(it->second)];
            const bool moved = !samePlace(was.start, to[i].start) || !samePlace(was.end, to[i].end);
            // Under crossFade a bar that moved gets no old partner: its old copy fades out through
            // leavingFirst and the new one fades in.
            if (style == Style::slide || !moved) old = it->second;
        }
        kept.emplace_back(old, int(i));
    }
    return leavingFirst(from, std::move(kept));
}

std::vector<Pair> pairHandles(const std::vector<ScrubberScene::Handle>& from,
                              const std::vector<ScrubberScene::Handle>& to, Style style) {
    // The handles that stand for a boundary of the old list (not those already going).
    std::vector<int> present;
    // Handles with index -1 are already fading out from an interrupted transition, so they are
    // never paired again.
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (from[i].index >= 0) present.push_back(int(i));
    }
    std::vector<int> match(to.size(), -1);
    const auto pair = [&](std::size_t newIndex, int oldIndex) {
        if (style == Style::slide || samePlace(from[std::size_t(oldIndex)].at, to[newIndex].at))
            match[newIndex] = oldIndex;
    };
    if (present.size() == to.size()) {
        // The same number of boundaries: each handle keeps its place in the list, as it does
        // while it is dragged.
        for (std::size_t i = 0; i < to.size(); ++i) pair(i, present[i]);
    } else if (!present.empty() && !to.empty()) {
        // Shots came or went: the brackets stay brackets, and an edge between shots is the
        // same edge only where one stood before.
        pair(0, present.front());
        // The in bracket pairs with the old in bracket and the out bracket with the old out
        // bracket, even when they moved (under slide).
        pair(to.size() - 1, present.back());
        std::size_t o = 1;
        // Walks old and new inner edges together in rising order. Example: old 0,2,5,9 and new
        // 0,2,4,5,9 pair 2 with 2 and 5 with 5, and 4 fades in.
        for (std::size_t i = 1; i + 1 < to.size(); ++i) {
            while (o + 1 < present.size() && from[std::size_t(present[o])].at < to[i].at - kSamePlace) ++o;
            // The bound o+1 < present.size() keeps the old out bracket from being matched as an
            // inner edge.
            if (o + 1 < present.size() && samePlace(from[std::size_t(present[o])].at, to[i].at)) {
                pair(i, present[o]);
                ++o;
            }
        }
    }
    std::vector<Pair> kept;
    kept.reserve(to.size());
    for (std::size_t i = 0; i < to.size(); ++i) kept.emplace_back(match[i], int(i));
    return leavingFirst(from, std::move(kept));
}

std::vector<ScrubberScene::Bar> barsAt(const std::vector<ScrubberScene::Bar>& from,
                                       const std::vector<ScrubberScene::Bar>& to, const std::vector<Pair>& pairs,
                                       double progress, double shown) {
    std::vector<ScrubberScene::Bar> out;
    out.reserve(pairs.size());
    for (const auto& [a, b] : pairs) {
        // A paired bar takes its place from progress but its opacity from shown, so it never
        // becomes more than opaque.
        if (a >= 0 && b >= 0) {
            const ScrubberScene::Bar& was = from[std::size_t(a)];
            const ScrubberScene::Bar& is = to[std::size_t(b)];
            out.push_back({is.id, between(was.start, is.start, progress), between(was.end, is.end, progress),
                           between(was.opacity, is.opacity, shown)});
        } else if (b >= 0) {
            ScrubberScene::Bar bar = to[std::size_t(b)];
            bar.opacity *= shown;
            out.push_back(bar);
        } else if (shown < 1.0) {
            ScrubberScene::Bar bar = from[std::size_t(a)];
            bar.opacity *= 1.0 - shown;
            out.push_back(bar);
        }
    }
    return out;
}

}  // namespace

ScrubberTransition::ScrubberTransition(ScrubberScene from, ScrubberScene to, Style style)
    : from_(std::move(from)), to_(std::move(to)) {
    zooms_ = pairBars(from_.zooms, to_.zooms, style);
    speeds_ = pairBars(from_.speeds, to_.speeds, style);
    cuts_ = pairBars(from_.cuts, to_.cuts, style);
    handles_ = pairHandles(from_.handles, to_.handles, style);
}

ScrubberScene ScrubberTransition::at(double progress) const {
    // Places follow the curve as it is, overshoot included; how much shows cannot go past whole.
    const double shown = std::clamp(progress, 0.0, 1.0);
    ScrubberScene scene;
    scene.zooms = barsAt(from_.zooms, to_.zooms, zooms_, progress, shown);
    scene.speeds = barsAt(from_.speeds, to_.speeds, speeds_, progress, shown);
    scene.cuts = barsAt(from_.cuts, to_.cuts, cuts_, progress, shown);
    // Trims have no pairing: both ends always slide, even under crossFade.
    scene.trimStart = between(from_.trimStart, to_.trimStart, progress);
    scene.trimEnd = between(from_.trimEnd, to_.trimEnd, progress);
    scene.handles.reserve(handles_.size());
    for (const auto& [a, b] : handles_) {
        if (a >= 0 && b >= 0) {
            const ScrubberScene::Handle& was = from_.handles[std::size_t(a)];
            ScrubberScene::Handle handle = to_.handles[std::size_t(b)];
            handle.at = between(was.at, handle.at, progress);
            handle.opacity = between(was.opacity, handle.opacity, shown);
            scene.handles.push_back(handle);
        } else if (b >= 0) {
            ScrubberScene::Handle handle = to_.handles[std::size_t(b)];
            handle.opacity *= shown;
            scene.handles.push_back(handle);
        } else if (shown < 1.0) {
            ScrubberScene::Handle handle = from_.handles[std::size_t(a)];
            // Marked as going, so a transition that starts from this scene leaves it out of its
            // present handles.
            handle.index = -1;
            handle.opacity *= 1.0 - shown;
            scene.handles.push_back(handle);
        }
    }
    return scene;
}

}  // namespace lumivid
