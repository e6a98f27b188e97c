#pragma once

#include <vector>

#include "core/model/project_settings.h"
#include "core/shots/shot.h"

// The shot edits of the storyboard. The user changes a reel only through its shots; each edit
// rewrites the settings' zooms, cuts, speeds and splits (and, for an edge move, the trims) in
// place, and the shot list is then worked out again. `shot` is a shot of the current list.
namespace lumivid::Storyboard {

// A scale of 1.01 or less takes the zoom away over the shot; otherwise the shot gets that scale.
void setZoom(ProjectSettings& settings, const Shot& shot, double scale);
// A rate within 0.001 of 1 means normal speed and leaves no segment over the shot.
void setSpeed(ProjectSettings& settings, const Shot& shot, double rate);
// Leaves the shot out of the output; its zooms and speeds stay underneath for a restore.
void cut(ProjectSettings& settings, const Shot& shot);
void restore(ProjectSettings& settings, const Shot& shot);

// Splits the shot at `at` in two. False, with the settings untouched, when no shot holds `at`
// or either half would be shorter than `minShot`.
bool split(ProjectSettings& settings, double at, double durationSeconds);

// Joins the shot (found again by its start, see indexStartingAt) with the next one; the joined shot takes the first
// shot's zoom, speed and cut over the whole range. False, untouched, for the last shot or a
// shot no longer in the list.
bool joinWithNext(ProjectSettings& settings, const Shot& shot, double durationSeconds);

// Drags the shot edge at `from` towards `to`, clamped so both neighbouring shots keep `minShot`;
// the reel's first and last edges move the trims. Returns the edge's new time, or `from` when
// refused with the settings untouched. The lists are not re-sorted: the clamp keeps the edges in
// order.
double moveBoundary(ProjectSettings& settings, double from, double to, double durationSeconds);

// The same edits given the shot list of `settings` as shots() works it out (keys aside), for a
// caller that holds it already: a reel of thousands of shots then does not work it out again
// for every step of a drag.
bool split(ProjectSettings& settings, double at, const std::vector<Shot>& list);
bool joinWithNext(ProjectSettings& settings, const Shot& shot, const std::vector<Shot>& list);
double moveBoundary(ProjectSettings& settings, double from, double to, double durationSeconds,
                    const std::vector<Shot>& list);

}  // namespace lumivid::Storyboard
