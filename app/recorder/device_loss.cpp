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
    return {};
}

QString capitalised(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

QString DeviceLoss::shortText() const {
    if (microphone && camera) return QStringLiteral("Microphone and camera stopped");
    if (microphone) return QStringLiteral("Microphone stopped");
    if (camera) return QStringLiteral("Camera stopped");
    return {};
}

QString DeviceLoss::symbol() const {
    if (microphone) return QStringLiteral("mic.slash");
    if (camera) return QStringLiteral("video.slash");
    return {};
}

QString DeviceLoss::details() const {
    QStringList lines;
    if (microphone) {
        lines << QStringLiteral("The microphone stopped at %1: the recording has no sound from there.")
                     .arg(at(*microphone));
    }
    if (camera) {
        lines << QStringLiteral("The camera stopped at %1: the recording has no camera from there.").arg(at(*camera));
    }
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
