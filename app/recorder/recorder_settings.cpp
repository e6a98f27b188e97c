#include "app/recorder/recorder_settings.h"

#include <QSettings>
#include <QVariant>

namespace lumivid {

std::optional<bool> storedBool(const QString& key) {
    const QVariant value = QSettings().value(key);
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true")) return true;
        if (text == QLatin1String("false")) return false;
    }
    return std::nullopt;
}

int storedCaptureFps() {
    bool ok = false;
    const int fps = QSettings().value(recorder_keys::captureFPS).toInt(&ok);
    // The screen source takes 30 or 60; anything else stored falls back to the default.
    return ok && fps == 30 ? 30 : 60;
}

}  // namespace lumivid
