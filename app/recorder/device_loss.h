#pragma once

#include <QString>
#include <optional>

namespace lumivid {

// The microphone or the camera that stopped during a recording, with the moment, in seconds
// of the recording, where its sound or its pictures end. The recording goes on without it; the
// bar says so while it runs and the saved reel's toast says where.
struct DeviceLoss {
    std::optional<double> microphone;
    std::optional<double> camera;

    bool any() const { return microphone.has_value() || camera.has_value(); }
    // The bar's few words: "Microphone stopped", "Camera stopped", or both. Empty when none.
    QString shortText() const;
    // The symbol beside them: the microphone's when it went, else the camera's.
    QString symbol() const;
    // Where each ended and what the movie lacks from there, for the bar's tip.
    QString details() const;
    // The saved reel's toast: "Recording saved — the microphone stopped at 0:42."
    QString savedText() const;
    // The same as a sentence of its own, behind another note: "The microphone stopped at 0:42."
    QString sentence() const;

    bool operator==(const DeviceLoss&) const = default;
};

}  // namespace lumivid
