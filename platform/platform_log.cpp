/*
 * Defines the platform layer's logging category, named "lumivid.platform".
 */
#include "platform/platform_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(platformLog, "lumivid.platform")

}  // namespace lumivid
