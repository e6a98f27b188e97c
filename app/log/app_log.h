#pragma once

#include <QLoggingCategory>

namespace lumivid {

// The application's logging categories, one per screen or part, declared once below them all
// so that no screen includes another's for its log (the hooks and the background queue write
// as the application). Each shows its warnings and errors only, as the README says;
// QT_LOGGING_RULES turns each up or down by its name ("lumivid.editor.debug=true",
// "lumivid.*.info=true"); the engine's layers have theirs in core/common/log.h.
Q_DECLARE_LOGGING_CATEGORY(lcApp)           // lumivid.app: launch, hooks, background work
Q_DECLARE_LOGGING_CATEGORY(shellLog)        // lumivid.shell
Q_DECLARE_LOGGING_CATEGORY(settingsLog)     // lumivid.settings: the preferences file
Q_DECLARE_LOGGING_CATEGORY(libraryLog)      // lumivid.library
Q_DECLARE_LOGGING_CATEGORY(recorderLog)     // lumivid.recorder
Q_DECLARE_LOGGING_CATEGORY(editorLog)       // lumivid.editor
Q_DECLARE_LOGGING_CATEGORY(renderSheetLog)  // lumivid.rendersheet

}  // namespace lumivid
