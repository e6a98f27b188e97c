/*
 * Defines the "lumivid.shell" logging category that the shell's warnings go to.
 */
#include "app/shell/shell_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(shellLog, "lumivid.shell")

}  // namespace lumivid
