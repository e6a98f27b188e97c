#pragma once

#include <vector>

#include "core/common/uuid.h"
#include "core/model/project_settings.h"
#include "core/model/segments.h"
#include "core/shots/storyboard.h"

// Segment list arithmetic of the storyboard: the three list operations every shot edit is built
// from. They read and write only a segment's id, start and end, and carry a zoom's scale or a
// speed's rate along untouched. A piece that stays in the place of its segment keeps the
// identifier; when one segment becomes two, the later piece gets a new one, so identifiers stay
// unique within a list (the shot list and the zoom edit look segments up by identifier).
namespace lumivid::Storyboard {

// `list` with the range a..b cleared out, in the input's order. A segment reaching into the range
// by less than the tolerance stays whole; otherwise pieces are cut exactly at a and b.
template <TimeSegment S>
std::vector<S> subtract(const std::vector<S>& list, double a, double b) {
    std::vector<S> result;
    result.reserve(list.size() + 1);
    for (const S& segment : list) {
        if (segment.end <= a + tolerance || segment.start >= b - tolerance) {
            result.push_back(segment);  // ends before the range or starts after it
        } else if (segment.start >= a - tolerance) {
            // Starts inside the range: only what lies past its end survives.
            if (segment.end > b + tolerance) {
                S tail = segment;
                tail.start = b;
                result.push_back(tail);
            }
        } else {
            // Starts before the range: keep the head, and a tail when it runs past the range.
            S head = segment;
            head.end = a;
            result.push_back(head);
            if (segment.end > b + tolerance) {
                S tail = segment;
                tail.id = Uuid::random();
                tail.start = b;
                result.push_back(tail);
            }
        }
    }
    return result;
}

// `list` with every segment that runs across `at` cut in two there, in the input's order. A cut
// closer than the tolerance to a segment's edge is not made, so no sliver ever appears.
template <TimeSegment S>
std::vector<S> splitSegments(const std::vector<S>& list, double at) {
    std::vector<S> result;
    result.reserve(list.size() + 1);
    for (const S& segment : list) {
        if (segment.start + tolerance < at && at < segment.end - tolerance) {
            S head = segment;
            head.end = at;
            S tail = segment;
            tail.id = Uuid::random();
            tail.start = at;
            result.push_back(head);
            result.push_back(tail);
        } else {
            result.push_back(segment);
        }
    }
    return result;
}

// Brings zooms, speeds and cuts into their canonical form: sorted by start, no segment shorter
// than the tolerance, touching neighbours of equal value joined unless a user split marks the
// seam. Every other field, the splits included, stays as it is.
void normalize(ProjectSettings& settings);

}  // namespace lumivid::Storyboard
