/*
 * Defines the editor's logging category, used for its command lines.
 */
#include "app/editor/editor_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(editorLog, "lumivid.editor")

}  // namespace lumivid
