/*
 * Defines each category the header declares, pairing its C++ name with the dotted name that
 * logging rules match, and QtWarningMsg as the lowest level it shows by default.
 */
#include "app/log/app_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(lcApp, "lumivid.app", QtWarningMsg)
Q_LOGGING_CATEGORY(shellLog, "lumivid.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(settingsLog, "lumivid.settings", QtWarningMsg)
Q_LOGGING_CATEGORY(libraryLog, "lumivid.library", QtWarningMsg)
Q_LOGGING_CATEGORY(recorderLog, "lumivid.recorder", QtWarningMsg)
Q_LOGGING_CATEGORY(editorLog, "lumivid.editor", QtWarningMsg)
Q_LOGGING_CATEGORY(renderSheetLog, "lumivid.rendersheet", QtWarningMsg)

}  // namespace lumivid
