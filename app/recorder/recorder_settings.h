#pragma once

#include <QString>
#include <optional>

namespace lumivid {

// The recorder's settings keys as stored by QSettings.
namespace recorder_keys {
inline const QString recordMic = QStringLiteral("recordMic");
inline const QString recordCamera = QStringLiteral("recordCamera");
inline const QString countdown = QStringLiteral("countdown");
inline const QString captureFPS = QStringLiteral("captureFPS");
inline const QString useHEVC = QStringLiteral("useHEVC");
}  // namespace recorder_keys

// A stored Boolean, or none when the key is absent or holds something else. The settings
// file keeps Booleans as the words true and false, which read back as text in a new run.
std::optional<bool> storedBool(const QString& key);
// 30 or 60 frames a second: "captureFPS" when it holds one of them, else 60.
int storedCaptureFps();

}  // namespace lumivid
