#pragma once

#include "core/common/error.h"

namespace lumivid {

// The largest picture side the engine reads: larger than any real display, and a bound on what
// one decoded frame may cost (8192 x 8192 x 4 bytes = 256 MB). A bigger movie is refused when
// it is opened, before a frame is decoded.
inline constexpr int kLargestMovieSide = 8192;

inline bool isMovieTooLarge(const Error& error) { return error.is(LumividCode::movieTooLarge); }

}  // namespace lumivid
