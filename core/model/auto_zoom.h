#pragma once

#include <vector>

#include "core/model/recording_events.h"
#include "core/model/segments.h"

namespace lumivid::AutoZoom {

// Zoom segments framing each burst of clicks; a pure function of its inputs.
std::vector<ZoomSegment> segments(const EventRows& clicks, double duration, double level);

}  // namespace lumivid::AutoZoom
