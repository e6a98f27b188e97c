/*
 * Defines lcPlatform; by default only warnings and worse print.
 */
#include "platform/common/platform_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(lcPlatform, "lumivid.platform", QtWarningMsg)

}  // namespace lumivid
