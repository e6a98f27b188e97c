#pragma once

#include <optional>

namespace lumivid {

// What one output moment of a composition shows: the source time the frame is drawn for (the
// pointer, the zoom, the clicks) and the moments of the movies whose pictures appear in it.
struct ShownFrame {
    double sourceSeconds = 0;
    // The second of raw.mov whose picture shows; none where the screen track holds no picture
    // (before the movie's video starts or after it ends).
    std::optional<double> screenSeconds;
    // The second of camera.mov that shows; none where the camera track holds nothing.
    std::optional<double> cameraSeconds;

    bool operator==(const ShownFrame&) const = default;
};

}  // namespace lumivid
