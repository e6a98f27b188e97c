#pragma once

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
std::optional<Shot> shot(double at, const std::vector<Shot>& list);

// The first shot's start, then every shot's end: the storyboard's draggable edges.
std::vector<double> boundaries(const std::vector<Shot>& list);

// Whether a user split lies at `at` (within the tolerance).
bool isSplit(const ProjectSettings& settings, double at);

}  // namespace lumivid::Storyboard
