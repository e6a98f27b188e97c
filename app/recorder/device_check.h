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
    // Looks again for the devices switched on (null: none can be).
    void refresh(MicrophoneSource* microphone, bool micOn, CameraSource* camera, bool cameraOn);

    // The bar's note: for each device missing, why, and what the recording will lack.
    QString note() const;

private:
    // Why the device switched on cannot be used, one sentence in the user's words; empty when it
    // is there or switched off.
    QString microphoneMissing_;
    QString cameraMissing_;
};

}  // namespace lumivid
