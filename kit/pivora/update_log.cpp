/*
 * Defines the updater's logging category, showing warnings and worse by default.
 */
#include "pivora/update_log.h"

namespace pivora {

Q_LOGGING_CATEGORY(updaterLog, "pivora.updater", QtWarningMsg)

}  // namespace pivora
