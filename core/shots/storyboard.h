#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/model/project_settings.h"
#include "core/shots/shot.h"

// The storyboard's operations, in three files: the shot list here, the shot edits in
// storyboard_edits.h and the segment list arithmetic in storyboard_segments.h. A namespace, as
// there is nothing to hold: every operation is a pure function of settings values.
namespace lumivid::Storyboard {

// The shortest shot that the split and boundary edits leave.
inline constexpr double minShot = 0.3;
// Two times closer than this are one boundary, in the shot list and in every segment list edit.
inline constexpr double tolerance = 0.05;

// The reel's kept range cut into shots at segment edges and user splits, in time order, numbered
// from 1; empty when the kept range is (nearly) nothing or the duration is not a finite number.
std::vector<Shot> shots(const ProjectSettings& settings, double duration);

// The shot holding `at`; a time just past the last shot's end still finds the last shot.
// `list` is a shot list (in time order, shots not overlapping): found by halving, not a pass.
std::optional<Shot> shot(double at, const std::vector<Shot>& list);

// The position in `list` (a shot list) of the shot that starts within the tolerance of `start`,
// the nearest of two: how an edit finds its shot again in a list worked out afresh. None when
// no shot starts there.
std::optional<std::size_t> indexStartingAt(double start, const std::vector<Shot>& list);

// The first shot's start, then every shot's end: the storyboard's draggable edges.
std::vector<double> boundaries(const std::vector<Shot>& list);

// Whether a user split lies at `at` (within the tolerance).
bool isSplit(const ProjectSettings& settings, double at);

// The user splits that are numbers, in ascending order, and whether one of those lies at `at`:
// for the callers that ask of many times, each a search instead of a pass over every split.
std::vector<double> sortedSplits(const ProjectSettings& settings);
bool isSplit(const std::vector<double>& sorted, double at);

}  // namespace lumivid::Storyboard
