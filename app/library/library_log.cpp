/*
 * Defines the library's logging category, named lumivid.library, for its messages.
 */
#include "app/library/library_log.h"

namespace lumivid {

Q_LOGGING_CATEGORY(libraryLog, "lumivid.library")

}  // namespace lumivid
