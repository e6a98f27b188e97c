/*
 * Maps each recording mode to its chip label and back; the reverse lookup tries every mode in
 * turn.
 */
#include "app/recorder/recording_phase.h"

#include <array>

namespace lumivid {

namespace {

constexpr std::array kRecordingModes = {RecordingMode::display, RecordingMode::window, RecordingMode::area};

}  // namespace

QString modeText(RecordingMode mode) {
    switch (mode) {
        case RecordingMode::window: return QStringLiteral("Window");
        case RecordingMode::area: return QStringLiteral("Area");
        case RecordingMode::display: break;
    }
    // Display leaves the switch and ends up here, so it reads Screen.
    return QStringLiteral("Screen");
}

std::optional<RecordingMode> modeFromText(const QString& text) {
    for (RecordingMode mode : kRecordingModes) {
        if (modeText(mode) == text) return mode;
    }
    // Any other text gives no mode, including text that differs only in letter case.
    return std::nullopt;
}

}  // namespace lumivid
