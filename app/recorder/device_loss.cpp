/*
 * Turns a DeviceLoss into the texts the bar and the saved reel's toast show: a few words, a symbol
 * name, a tip of several lines, and a toast sentence. savedText() and sentence() cover only
 * devices that stopped part-way, so both return empty unless any() is true. shortText(), symbol()
 * and details() also cover devices that were missing from the start. Stop times are written with
 * formatTime, through the shared clause() helper.
 */
#include "app/recorder/device_loss.h"

#include <QStringList>

#include "core/model/time_format.h"

namespace lumivid {

namespace {

QString at(double seconds) { return QString::fromStdString(formatTime(seconds)); }

// "the microphone stopped at 0:42", "the camera stopped at 1:05", or both in one clause.
QString clause(const DeviceLoss& loss) {
    if (loss.microphone && loss.camera) {
        return QStringLiteral("the microphone stopped at %1 and the camera at %2")
            .arg(at(*loss.microphone), at(*loss.camera));
    }
    if (loss.microphone) return QStringLiteral("the microphone stopped at %1").arg(at(*loss.microphone));
    if (loss.camera) return QStringLiteral("the camera stopped at %1").arg(at(*loss.camera));
    // This is reached only when neither device stopped, and both callers return earlier in that
    // case.
    return {};
}

QString capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

QString DeviceLoss::shortText() const {
    const bool noMicrophone = !microphoneMissing.isEmpty();
    const bool noCamera = !cameraMissing.isEmpty();
    // Two stop times are checked first, so they take the combined wording. Parts are then added in
    // a fixed order: missing microphone, stopped microphone, missing camera, stopped camera.
    if (microphone && camera) return QStringLiteral("Microphone and camera stopped");
    if (noMicrophone && noCamera) return QStringLiteral("No microphone or camera");
    QStringList parts;
    if (noMicrophone) parts << QStringLiteral("No microphone");
    if (microphone) parts << QStringLiteral("Microphone stopped");
    if (noCamera) parts << QStringLiteral("No camera");
    if (camera) parts << QStringLiteral("Camera stopped");
    // "No microphone, camera stopped": the second part reads on from the first.
    for (int i = 1; i < parts.size(); ++i) parts[i][0] = parts[i][0].toLower();
    return parts.join(QStringLiteral(", "));
}

QString DeviceLoss::symbol() const {
    // The microphone's symbol wins when both devices are affected, whether stopped or missing.
    // When neither is affected, the result is empty.
    if (microphone || !microphoneMissing.isEmpty()) return QStringLiteral("mic.slash");
    if (camera || !cameraMissing.isEmpty()) return QStringLiteral("video.slash");
    return {};
}

QString DeviceLoss::details() const {
    QStringList lines;
    if (!microphoneMissing.isEmpty()) lines << microphoneMissing + QStringLiteral(" This recording has no sound.");
    if (microphone) {
        lines << QStringLiteral("The microphone stopped at %1: the recording has no sound from there.")
                     .arg(at(*microphone));
    }
    if (!cameraMissing.isEmpty()) lines << cameraMissing + QStringLiteral(" This recording has no camera bubble.");
    if (camera) {
        lines << QStringLiteral("The camera stopped at %1: the recording has no camera from there.").arg(at(*camera));
    }
    // The closing reassurance is added only after some other line, so a loss with nothing to say
    // gives an empty tip.
    if (!lines.isEmpty()) lines << QStringLiteral("The screen is still being recorded.");
    return lines.join(u'\n');
}

QString DeviceLoss::savedText() const {
    if (!any()) return {};
    return QStringLiteral("Recording saved — ") + clause(*this) + u'.';
}

QString DeviceLoss::sentence() const {
    if (!any()) return {};
    return capitalised(clause(*this)) + u'.';
}

}  // namespace lumivid
