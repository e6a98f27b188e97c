/*
 * Defines the application's logging category, with debug messages off by default.
 */
#include "app/shell/app_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(lcApp, "lumivid.app", QtInfoMsg)

}  // namespace lumivid
