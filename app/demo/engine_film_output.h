#pragma once

#include "pivora/demo_film_output.h"

namespace lumivid {

// The demo recorder's film through the engine: the movie coded by the movie writer (H.264 at
// width x height x 8 bits a second, a key frame every second, no reordered frames so each one
// leaves the encoder as it is coded), the pointer's log in the recording's own events format,
// and every file written whole or not at all.
pivora::DemoFilmOutput engineFilmOutput();

}  // namespace lumivid
