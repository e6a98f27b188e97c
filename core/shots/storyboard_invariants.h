#pragma once

#include <optional>
#include <string>

#include "core/model/project_settings.h"

namespace lumivid::Storyboard {

// What every edit of the storyboard keeps true of a reel's settings: the trims and every zoom,
// cut, speed and split lie inside the recording with their ends in order, no two segments share
// an identifier, and the shots cover the kept range edge to edge, numbered from 1. Gives the
// first broken rule in words, or none. A stored file may break these; an edit never breaks one
// that held before it.
std::optional<std::string> checkInvariants(const ProjectSettings& settings, double duration);

}  // namespace lumivid::Storyboard
