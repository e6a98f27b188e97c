#pragma once

#include <QString>
#include <optional>

namespace lumivid {

// The microphone or the camera the recording under way goes on without: one that stopped
// during it, with the moment, in seconds of the recording, where its sound or its pictures end;
// or one that was switched on but could not be used from the start (none found, or it did not
// open), with why. The bar says so while it runs, and the saved reel's toast says where one
// stopped (one missing from the start was told before the recording began).
struct DeviceLoss {
    std::optional<double> microphone;
    std::optional<double> camera;
    // Why a device switched on records nothing, one sentence in the user's words; empty when it
    // was there (or not asked for).
    QString microphoneMissing;
    QString cameraMissing;

    // A device stopped part-way: the saved reel's toast tells where.
    bool any() const { return microphone.has_value() || camera.has_value(); }
    // The bar has something to say: a device stopped, or one is missing.
    bool shown() const { return any() || !microphoneMissing.isEmpty() || !cameraMissing.isEmpty(); }
    // The bar's few words: "Microphone stopped", "No camera", "Microphone and camera stopped"...
    // Empty when there is nothing to say.
    QString shortText() const;
    // The symbol beside them: the microphone's when it went, else the camera's.
    QString symbol() const;
    // Why each is missing, or where each ended and what the movie lacks from there, for the
    // bar's tip.
    QString details() const;
    // The saved reel's toast: "Recording saved — the microphone stopped at 0:42."
    QString savedText() const;
    // The same as a sentence of its own, behind another note: "The microphone stopped at 0:42."
    QString sentence() const;

    bool operator==(const DeviceLoss&) const = default;
};

}  // namespace lumivid
