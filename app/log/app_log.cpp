#include "app/log/app_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(lcApp, "lumivid.app", QtInfoMsg)
Q_LOGGING_CATEGORY(shellLog, "lumivid.shell")
Q_LOGGING_CATEGORY(settingsLog, "lumivid.settings")
Q_LOGGING_CATEGORY(libraryLog, "lumivid.library")
Q_LOGGING_CATEGORY(recorderLog, "lumivid.recorder")
Q_LOGGING_CATEGORY(editorLog, "lumivid.editor")
Q_LOGGING_CATEGORY(renderSheetLog, "lumivid.rendersheet")

}  // namespace lumivid
