#pragma once

#include <optional>

#include <QImage>

namespace lumivid {

// One decoded moment of a reel, to be drawn with any number of settings.
struct SourceFrame {
    QImage screen;                 // the recording at `time`
    std::optional<QImage> camera;  // the camera at the same moment, when asked for and readable
    double time = 0;               // source seconds, after clamping to the recording
};

}  // namespace lumivid
