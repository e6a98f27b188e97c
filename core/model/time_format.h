#pragma once

#include <string>

namespace lumivid {

// Clock-like label, "1:05" or with tenths "1:05.2". Minutes are not carried into hours.
std::string formatTime(double seconds, bool tenths = false);
// Playhead readout, "01:05.20", or "1:02:05" from an hour on.
std::string timecode(double seconds);
// Compact length, "4.2s", "42s", "1:05".
std::string shortDuration(double seconds);

}  // namespace lumivid
