#pragma once

#include "core/model/project_settings.h"

namespace lumivid {

// Carries one change over to another value: every field in which `from` and `to` differ takes
// `to`'s value in `into`; every other field of `into` stays as it is. An undo step applies its
// own change this way, so a field written since without a step of its own is not taken back
// by undoing an unrelated edit.
void applyDelta(ProjectSettings& into, const ProjectSettings& from, const ProjectSettings& to);

}  // namespace lumivid
