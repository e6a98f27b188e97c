/*
 * Declares the Render sheet's logging category for files that log under it.
 */
#pragma once

#include <QLoggingCategory>

namespace lumivid {

Q_DECLARE_LOGGING_CATEGORY(renderSheetLog)

}  // namespace lumivid
