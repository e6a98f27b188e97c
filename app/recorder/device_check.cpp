/*
 * Keeps one sentence for the microphone and one for the camera, saying why a device that is
 * switched on cannot be used, and joins them into the bar's note. note() only reads what the last
 * refresh() stored, so the note changes only after refresh() runs again.
 */
#include "app/recorder/device_check.h"

#include <QStringList>
#include <optional>
#include <string>

#include "platform/devices/camera_source.h"
#include "platform/devices/microphone_source.h"

namespace lumivid {

namespace {

// Why `source` has no device, or empty when it has one.
template <typename Source>
QString missingFrom(Source* source, const char* noSource) {
    if (source == nullptr) return QString::fromUtf8(noSource);
    if (source->deviceName()) return {};
    return QString::fromStdString(source->missingText());
}

}  // namespace

void DeviceCheck::refresh(MicrophoneSource* microphone, bool micOn, CameraSource* camera, bool cameraOn) {
    // A device that is switched off stores an empty string, so note() skips it. When it is
    // switched on, a null source gives the fixed sentence, a source that names a device gives
    // empty, and any other source gives the source's own reason.
    const QString microphoneMissing = micOn ? missingFrom(microphone, "No microphone was found.") : QString();
    const QString cameraMissing = cameraOn ? missingFrom(camera, "No camera was found.") : QString();
    microphoneMissing_ = microphoneMissing;
    cameraMissing_ = cameraMissing;
}

QString DeviceCheck::note() const {
    QStringList lines;
    if (!microphoneMissing_.isEmpty())
        lines << microphoneMissing_ + QStringLiteral(" The recording will have no sound.");
    if (!cameraMissing_.isEmpty()) {
        lines << cameraMissing_ + QStringLiteral(" The recording will have no camera bubble.");
    }
    return lines.join(u'\n');
}

}  // namespace lumivid
