/*
 * Defines the per-layer logging categories, each showing warnings and above unless logging rules
 * enable more, and the helper that logs an error after its context.
 */
#include "core/common/log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(lcMedia, "lumivid.media", QtWarningMsg)
Q_LOGGING_CATEGORY(lcModel, "lumivid.model", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRender, "lumivid.render", QtWarningMsg)
Q_LOGGING_CATEGORY(lcComposition, "lumivid.composition", QtWarningMsg)
Q_LOGGING_CATEGORY(lcExport, "lumivid.export", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRecording, "lumivid.recording", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlayback, "lumivid.playback", QtWarningMsg)

void logError(const QLoggingCategory& category, std::string_view context, const Error& error) {
    // noquote() keeps the texts unquoted; the length is passed because a string_view need not end
    // in a null.
    qCWarning(category).noquote() << QString::fromUtf8(context.data(), static_cast<qsizetype>(context.size())) << "—"
                                  << QString::fromStdString(error.describe());
}

}  // namespace lumivid
