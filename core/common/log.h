#pragma once

#include <string_view>

#include <QLoggingCategory>

#include "core/common/error.h"

namespace lumivid {

// One logging category per engine layer, so QT_LOGGING_RULES can turn a layer's messages up
// ("lumivid.media.debug=true") or down ("lumivid.*.warning=false"). Warnings and above show by
// default, in every layer; "lumivid.*.info=true" adds the information lines.
Q_DECLARE_LOGGING_CATEGORY(lcMedia)        // lumivid.media, FFmpeg's own log included
Q_DECLARE_LOGGING_CATEGORY(lcModel)        // lumivid.model: project files, reels, segments
Q_DECLARE_LOGGING_CATEGORY(lcRender)       // lumivid.render
Q_DECLARE_LOGGING_CATEGORY(lcComposition)  // lumivid.composition
Q_DECLARE_LOGGING_CATEGORY(lcExport)       // lumivid.export
Q_DECLARE_LOGGING_CATEGORY(lcRecording)    // lumivid.recording
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)     // lumivid.playback

// Writes `error` in full (domain, code, message and cause) as a warning in `category`, after
// `context`, which says what was being done ("Exporting \"demo.mp4\"").
void logError(const QLoggingCategory& category, std::string_view context, const Error& error);

}  // namespace lumivid
