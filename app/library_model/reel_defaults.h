#pragma once

#include "core/model/project.h"

namespace lumivid {

class SettingsStore;

// A new reel's registration as the settings ask, at every registration and rebuild: its zoom
// level and canvas ("defaultZoom", "defaultAspect"); without settings, their defaults.
Project::Registration reelDefaults(const SettingsStore* settings);

}  // namespace lumivid
