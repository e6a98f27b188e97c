#pragma once

#include <QString>

namespace lumivid {

class CameraSource;
class MicrophoneSource;

// Whether the microphone and the camera switched on are there, looked for (never opened) when
// the bar opens and whenever a switch changes, so the bar says before Record that the recording
// will be made without one, rather than the user finding out from a silent movie. A device that
// is there but does not open is told as the recording begins (DeviceLoss).
class DeviceCheck {
public:
    // Looks again for the devices switched on (null: none can be); whether what it says changed.
    bool refresh(MicrophoneSource* microphone, bool micOn, CameraSource* camera, bool cameraOn);

    // Why the device switched on cannot be used, one sentence in the user's words; empty when it
    // is there or switched off.
    const QString& microphoneMissing() const { return microphoneMissing_; }
    const QString& cameraMissing() const { return cameraMissing_; }
    // The bar's note: for each device missing, why, and what the recording will lack.
    QString note() const;

private:
    QString microphoneMissing_;
    QString cameraMissing_;
};

}  // namespace lumivid
