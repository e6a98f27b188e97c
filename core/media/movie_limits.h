#pragma once

#include "core/common/error.h"

namespace lumivid {

// The largest picture side the engine reads: larger than any real display, and a bound on what
// one decoded frame may cost (8192 x 8192 x 4 bytes = 256 MB). A bigger movie is refused when
// it is opened, before a frame is decoded.
inline constexpr int kLargestMovieSide = 8192;

// From how many pixels a movie is giant: more than 4096 x 4096, so every screen's recording up to
// 5K (14.7 million pixels) and 4K stays an ordinary movie, while above it one 4:2:0 picture passes
// 24 MB and a decoder's references and frames in flight pass 150 MB. Pictures made of a giant
// movie for the screen come from its key frames alone (see MovieReaderOptions::nearness), and
// its decoders share pictures between slice threads instead of holding some per frame thread.
inline constexpr long long kGiantMoviePixels = 4096LL * 4096LL;

inline bool isGiantMovie(int width, int height, long long giantPixels = kGiantMoviePixels) {
    return static_cast<long long>(width) * height > giantPixels;
}

inline bool isMovieTooLarge(const Error& error) { return error.is(LumividCode::movieTooLarge); }

}  // namespace lumivid
